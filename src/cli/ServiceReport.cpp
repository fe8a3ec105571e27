/*
 * Builds and saves the service bench's report, in CSV or JSON, and makes its UTC timestamps. Each
 * save writes the whole file from scratch: any earlier report's content that KeepEarlierRows kept,
 * then every row appended since, in the fixed column order. KeepEarlierRows has to run before the
 * first Save or Append. Otherwise an existing report is overwritten by one that holds only the new
 * rows.
 */
#include "cli/ServiceReport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/DurableFile.h"
#include "app/FileBytes.h"

namespace cbx::cli {

namespace {

constexpr const char* kCsvLineEnd = "\r\n";  // RFC 4180 ends records with CRLF
constexpr int kJsonIndent = 2;
constexpr double kTenths = 10;  // durations are given to a tenth of a second

// The header and the field order in Content both follow this list, and KeepEarlierRows matches a
// file's first line against it.
const std::vector<std::string>& Columns() {
  static const std::vector<std::string> columns{"time",          "kind",         "product", "serialNumber",
                                                "versionBefore", "versionAfter", "check",   "outcome",
                                                "seconds"};
  return columns;
}

// Seconds with one decimal: a bench reads them, nobody needs the microseconds.
std::string SecondsText(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
  return buffer;
}

bool EndsWith(const std::string& text, const std::string& tail) {
  // The size test comes first so that text.size() - tail.size() cannot wrap around on a short
  // path.
  return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

nlohmann::ordered_json RowJson(const ServiceRow& row) {
  // Rounded to tenths to match the CSV text: 12.345 becomes round(123.45) / 10 = 12.3.
  return {{"time", row.time},
          {"kind", row.kind},
          {"product", row.product},
          {"serialNumber", row.serialNumber},
          {"versionBefore", row.versionBefore},
          {"versionAfter", row.versionAfter},
          {"check", row.check},
          {"outcome", row.outcome},
          {"seconds", std::round(row.seconds * kTenths) / kTenths}};
}

std::string CsvRecord(const std::vector<std::string>& fields) {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i != 0) line += ',';
    const std::string& field = fields[i];
    // Quoting wraps the field and doubles each quote, so a"b is written as "a""b".
    if (field.find_first_of(",\"\r\n") == std::string::npos) {
      line += field;
      continue;
    }
    line += '"';
    for (const char c : field) line += c == '"' ? std::string("\"\"") : std::string(1, c);
    line += '"';
  }
  return line;
}

std::optional<ServiceReport::Format> ServiceReport::FormatOf(const std::string& path) {
  // The match is case-sensitive, so "report.CSV" gives nullopt.
  if (EndsWith(path, ".csv")) return Format::kCsv;
  if (EndsWith(path, ".json")) return Format::kJson;
  return std::nullopt;
}

bool ServiceReport::KeepEarlierRows() {
  const auto earlier = ReadFileBytes(path_);
  // A missing or empty file has nothing to keep, so the report starts fresh.
  if (!earlier || earlier->empty()) return true;
  if (format_ == Format::kCsv) {
    // rfind at position 0 is a prefix test: the file must begin with exactly this header and CRLF.
    if (earlier->rfind(CsvRecord(Columns()) + kCsvLineEnd, 0) != 0) return false;
    earlierCsv_ = *earlier;
    // A last record with no line end gets one, so the first new row does not join onto it.
    if (earlierCsv_.back() != '\n') earlierCsv_ += kCsvLineEnd;
    return true;
  }
  // With exceptions off, bad JSON parses to a discarded value, which is not an array and so is
  // refused.
  auto rows = nlohmann::ordered_json::parse(*earlier, nullptr, false);
  if (!rows.is_array()) return false;
  earlierJson_ = std::move(rows);
  return true;
}

bool ServiceReport::Append(ServiceRow row) {
  rows_.push_back(std::move(row));
  return Save();
}

bool ServiceReport::Save() const { return WriteFileDurably(path_, Content()); }

std::string ServiceReport::Content() const {
  if (format_ == Format::kJson) {
    nlohmann::ordered_json rows = earlierJson_;
    for (const ServiceRow& r : rows_) rows.push_back(RowJson(r));
    // Invalid UTF-8 in a field is replaced rather than thrown on, so one odd serial number cannot
    // stop the save.
    return rows.dump(kJsonIndent, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
  }
  std::string text = earlierCsv_.empty() ? CsvRecord(Columns()) + kCsvLineEnd : earlierCsv_;
  for (const ServiceRow& r : rows_) {
    text += CsvRecord({r.time, r.kind, r.product, r.serialNumber, r.versionBefore, r.versionAfter, r.check,
                       r.outcome, SecondsText(r.seconds)}) +
            kCsvLineEnd;
  }
  return text;
}

std::string UtcTimestamp() {
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm utc{};
  gmtime_r(&now, &utc);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return buffer;
}

}  // namespace cbx::cli
