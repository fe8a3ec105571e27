// calibrix-cli check and update against a copy of the server tree on a disk, given in URL as
// a file:// address or as a plain folder path: it answers as the HTTP server does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>

#include "RunCli.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

const std::string kSource = CALIBRIX_SOURCE_DIR;
// The lens of this profile and its product information file on the server.
constexpr const char* kDevice = "sim:zoom-lens-dock";
constexpr const char* kLensFile = "4A1/KV/0123/1.02.ini";
// Nothing listens here: a server that cannot be reached.
constexpr const char* kUnreachableServer = "http://127.0.0.1:9/";

void ReplaceInFile(const std::string& path, const std::string& from, const std::string& to) {
  const std::string text = std::regex_replace(test::ReadFile(path), std::regex(from), to);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class CliOfflineServer : public ::testing::Test {
 protected:
  // The copy lives in a folder whose name needs escaping in an address.
  void SetUp() override { fs::copy(kSource + "/demo/server", tree_, fs::copy_options::recursive); }

  std::string FileUrl() const { return "file://" + tree_ + "/"; }

  // One command in a data folder of its own that names `url` as the server.
  test::RunResult Run(const std::string& url, std::vector<std::string> args) {
    const fs::path home = dir_.path() / ("run" + std::to_string(++runs_));
    fs::create_directories(home / "share/ORVANE/ORVANE Calibrix");
    std::ofstream(home / "share/ORVANE/ORVANE Calibrix/CBXConfig.ini") << "[CBX Config]\nURL=" << url << "\n";
    args.insert(args.end(), {"--device", kDevice});
    return RunCli("env XDG_DATA_HOME=" + test::ShellQuote(home / "share") +
                      " XDG_DOWNLOAD_DIR=" + test::ShellQuote(home / "downloads"),
                  args, true);
  }

  // What check found about both devices, or why it could not say.
  nlohmann::json Checks(const std::string& url) {
    const auto r = Run(url, {"check", "--json"});
    if (r.exitCode != 0) return {{"exit", r.exitCode}, {"err", r.err}};
    const auto out = nlohmann::json::parse(r.out);
    return {{"usb", out["usbDevice"]["check"]}, {"attached", out["attached"]["check"]},
            {"finding", out["attached"]["finding"]}};
  }

  test::TempDir dir_;
  std::string tree_ = dir_ / "server copy";
  int runs_ = 0;
};

// The same tree, changed the same way, through HTTP and from the disk: the same results.
struct TreeCase {
  const char* name;
  void (*change)(const std::string& tree);
  int attachedCheck;
};

void PrintTo(const TreeCase& c, std::ostream* os) { *os << c.name; }

class CliOfflineTree : public CliOfflineServer, public ::testing::WithParamInterface<TreeCase> {};

TEST_P(CliOfflineTree, AnswersAsTheServerDoes) {
  GetParam().change(tree_);
  test::LoopbackServer server(tree_);
  const auto overHttp = Checks(server.BaseUrl());
  ASSERT_EQ(overHttp["attached"], GetParam().attachedCheck) << overHttp.dump();
  EXPECT_EQ(overHttp["usb"], 1) << overHttp.dump();
  EXPECT_EQ(Checks(FileUrl()), overHttp);
  EXPECT_EQ(Checks(tree_), overHttp);
}

INSTANTIATE_TEST_SUITE_P(
    Trees, CliOfflineTree,
    ::testing::Values(
        TreeCase{"as_shipped", [](const std::string&) {}, 0},
        TreeCase{"product_information_missing", [](const std::string& tree) { fs::remove(tree + "/" + kLensFile); }, 5},
        // The firmware folder leads out of the tree, to a file that is there.
        TreeCase{"firmware_path_out_of_the_tree",
                 [](const std::string& tree) {
                   fs::copy(tree + "/4A1/KV/0123/FW", tree + "/../FW");
                   ReplaceInFile(tree + "/" + kLensFile, "Fwpath=FW", "Fwpath=../../../../FW");
                 },
                 2},
        TreeCase{"firmware_path_escaped_out_of_the_tree",
                 [](const std::string& tree) {
                   fs::copy(tree + "/4A1/KV/0123/FW", tree + "/../FW");
                   ReplaceInFile(tree + "/" + kLensFile, "Fwpath=FW", "Fwpath=%2e%2e/%2E%2E/%2e%2e/%2e%2e/FW");
                 },
                 2}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(CliOfflineServer, AFolderThatIsNotThereIsAServerThatCannotBeReached) {
  const auto unreachable = Checks(kUnreachableServer);
  ASSERT_EQ(unreachable["attached"], 2) << unreachable.dump();
  EXPECT_EQ(Checks("file://" + tree_ + "/not here/"), unreachable);
  EXPECT_EQ(Checks(tree_ + "/not here"), unreachable);
}

TEST_F(CliOfflineServer, UpdatesTheLensFromTheDisk) {
  const auto r = Run(tree_, {"update", "--yes", "--target", "attached", "--json"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.err.find("firmware installed and checked"), std::string::npos) << r.err;
}

}  // namespace
}  // namespace cbx
