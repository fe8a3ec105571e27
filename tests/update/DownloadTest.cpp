#include "update/Download.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace cbx::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kCap = 1000;
constexpr DownloadLimits kSmall{kCap, 10s};

class DownloadTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
  test::LoopbackServer server_{(dir_.path() / "www").string()};
  std::string local_ = dir_ / "got.bin";
};

// With and without an announced length: a body over the cap fails and leaves no file, one
// exactly at the cap arrives whole.
TEST_F(DownloadTest, BodyOverTheCapFailsAndLeavesNothing) {
  const std::string atCap(kCap, 'a');
  const std::string overCap(kCap + 1, 'b');
  server_.Replace("/announced-over", overCap);
  server_.Stream("/streamed-over", overCap, 64);
  server_.Stream("/streamed-at", atCap, 64);
  for (const char* path : {"/announced-over", "/streamed-over"}) {
    const HttpResult result = HttpGetToFile(server_.BaseUrl() + (path + 1), local_, kSmall);
    EXPECT_FALSE(result.ok) << path;
    EXPECT_TRUE(result.tooLarge) << path;
    EXPECT_EQ(result.errorCode, 0) << path << ": nothing a retry would put right";
    EXPECT_FALSE(fs::exists(local_)) << path;
    EXPECT_FALSE(fs::exists(local_ + ".part")) << path;
  }
  const HttpResult result = HttpGetToFile(server_.BaseUrl() + "streamed-at", local_, kSmall);
  EXPECT_TRUE(result.ok);
  EXPECT_FALSE(result.tooLarge);
  EXPECT_EQ(test::ReadFile(local_), atCap);
}

// One byte every half second passes the stall rule; the overall limit ends the transfer as
// a transport time-out, which the check may offer to retry.
TEST_F(DownloadTest, TricklingServerIsGivenUpAtTheTimeLimit) {
  constexpr auto kLimit = 2s;
  server_.Stream("/trickle", std::string(100, 't'), 1, 500ms);
  const auto start = std::chrono::steady_clock::now();
  const HttpResult result = HttpGetToFile(server_.BaseUrl() + "trickle", local_, {kCap, kLimit});
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(result.errorCode, CURLE_OPERATION_TIMEDOUT);
  EXPECT_LT(took, kLimit + 5s);
  EXPECT_FALSE(fs::exists(local_));
  EXPECT_FALSE(fs::exists(local_ + ".part"));
}

}  // namespace
}  // namespace cbx::update
