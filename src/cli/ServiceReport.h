// The service bench's report: one row per device that came, kept on disk after every row so
// that an interrupted bench keeps what it finished. CSV (a header row, RFC 4180 quoting) or
// JSON (one array of row objects), chosen by the file's extension.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace cbx::cli {

struct ServiceRow {
  std::string time;  // UTC, ISO 8601, when the device came
  std::string kind;  // dock, converter, lens or flash
  std::string product;
  std::string serialNumber;
  std::string versionBefore;
  std::string versionAfter;
  std::string check;    // what the update server said first
  std::string outcome;  // updated, up to date, update available, failed: <reason>, removed
  double seconds = 0;
};

nlohmann::ordered_json RowJson(const ServiceRow& row);
// One CSV record (no line end); fields with a comma, quote or line break are quoted.
std::string CsvRecord(const std::vector<std::string>& fields);

class ServiceReport {
 public:
  enum class Format { kCsv, kJson };
  // The format a report path asks for: ".csv" or ".json", nothing else.
  static std::optional<Format> FormatOf(const std::string& path);

  ServiceReport(std::string path, Format format) : path_(std::move(path)), format_(format) {}
  // A report already at the path is continued, never overwritten: its rows stay and the new
  // ones follow. False when the file is there but is not a report of this format.
  bool KeepEarlierRows();
  // Adds the row and replaces the file with every row so far; false when the file could not
  // be written (the rows are kept and written with the next one).
  bool Append(ServiceRow row);
  // Replaces the file with the rows so far (a header alone, or an empty array, at first).
  bool Save() const;
  const std::vector<ServiceRow>& Rows() const { return rows_; }

 private:
  std::string Content() const;

  std::string path_;
  Format format_;
  std::vector<ServiceRow> rows_;
  std::string earlierCsv_;  // an earlier CSV report, header and rows, as it was
  nlohmann::ordered_json earlierJson_ = nlohmann::ordered_json::array();
};

// Now, as "2026-12-13T21:40:05Z".
std::string UtcTimestamp();

}  // namespace cbx::cli
