// The service bench's report files: CSV fields that need quoting, and the JSON array.
#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cli/ServiceReport.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

// Each field sits between "a" and "b", so only that field's quoting shows: a comma, double quote
// or line break wraps it in quotes, an inner quote is doubled, and an empty field stays empty.
TEST(ServiceReport, QuotesCsvFieldsThatNeedIt) {
  struct Case {
    std::string field;
    std::string written;
  };
  const std::vector<Case> cases{
      {"ORVANE 24-70mm F2.8", "ORVANE 24-70mm F2.8"},
      {"failed: server error, retry", "\"failed: server error, retry\""},
      {"12\" lens", "\"12\"\" lens\""},
      {"two\r\nlines", "\"two\r\nlines\""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::CsvRecord({"a", c.field, "b"}), "a," + c.written + ",b") << c.field;
  }
}

TEST(ServiceReport, JsonReportIsOneArrayOfEveryRowSoFar) {
  test::TempDir dir;
  const std::string path = dir / "bench.json";
  ASSERT_EQ(cli::ServiceReport::FormatOf(path), cli::ServiceReport::Format::kJson);
  // The extension picks the format; ".txt" gives an empty result.
  EXPECT_FALSE(cli::ServiceReport::FormatOf(dir / "bench.txt"));
  cli::ServiceReport report(path, cli::ServiceReport::Format::kJson);
  // Saving before any row already leaves a parseable empty array.
  ASSERT_TRUE(report.Save());
  const auto read = [&path] { return nlohmann::json::parse(std::ifstream(path)); };
  EXPECT_EQ(read(), nlohmann::json::array());
  cli::ServiceRow row;
  row.outcome = "updated";
  row.seconds = 0.34;
  ASSERT_TRUE(report.Append(row));
  row.serialNumber = "33333333";
  row.outcome = "removed";
  ASSERT_TRUE(report.Append(row));
  const auto rows = read();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["outcome"], "updated");
  // 0.34 is read back as 0.3, since seconds are kept to one decimal place.
  EXPECT_DOUBLE_EQ(rows[0]["seconds"].get<double>(), 0.3);
  EXPECT_EQ(rows[1]["serialNumber"], "33333333");
}

// A bench started again on the same report adds to it; a file that is no report stays as it is.
TEST(ServiceReport, AnEarlierReportIsContinuedNeverOverwritten) {
  test::TempDir dir;
  for (const char* name : {"bench.csv", "bench.json"}) {
    const std::string path = dir / name;
    const auto format = *cli::ServiceReport::FormatOf(path);
    cli::ServiceRow row;
    row.serialNumber = "11111111";
    // The first report object writes 11111111 and is dropped; a second one on the same path
    // appends only after KeepEarlierRows, and both serials must then be in the file.
    ASSERT_TRUE(cli::ServiceReport(path, format).Append(row));
    cli::ServiceReport again(path, format);
    ASSERT_TRUE(again.KeepEarlierRows()) << name;
    row.serialNumber = "22222222";
    ASSERT_TRUE(again.Append(row));
    const std::string text = test::ReadFile(path);
    EXPECT_NE(text.find("11111111"), std::string::npos) << text;
    EXPECT_NE(text.find("22222222"), std::string::npos) << text;

    // Plain text in place of a report makes KeepEarlierRows return false, and reading the file
    // back shows it was left untouched.
    std::ofstream(path, std::ios::trunc) << "my notes\n";
    EXPECT_FALSE(cli::ServiceReport(path, format).KeepEarlierRows()) << name;
    EXPECT_EQ(test::ReadFile(path), "my notes\n");
  }
}

}  // namespace
}  // namespace cbx
