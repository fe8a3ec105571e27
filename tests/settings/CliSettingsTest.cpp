// calibrix-cli settings dump and set against the shipped virtual lenses.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../cli/RunCli.h"
#include "support/DockSim.h"
#include "support/LoopbackServer.h"
#include "support/TempDir.h"

namespace cbx::test {
namespace {

// Root of the demo update server's tree; the tests name product-information files inside it, such
// as 4A1/KV/0123/1.03.ini for the zoom lens.
const std::string kServer = CALIBRIX_SOURCE_DIR "/demo/server";

TEST(CliSettings, DumpDecodesTheRecordAndTheCurrentAfTable) {
  // `--raw` adds the AF blocks as read, under "raw", next to the decoded record ("cs") and the
  // current AF table ("af").
  const auto r = RunCli("", {"settings", "dump", "--json", "--raw", "--device", "sim:zoom-lens-dock",
                             "--product-info", kServer + "/4A1/KV/0123/1.03.ini"});
  // The command's output is streamed on failure, so a nonzero exit shows what it printed.
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["cs"]["customModes"][1]["afSpeed"], "speed priority");
  EXPECT_EQ(out["cs"]["customModes"][1]["limiterLower"], 2);
  EXPECT_EQ(out["cs"]["manualOverrideLevel"], 8);
  EXPECT_EQ(out["af"]["set"], 0);
  EXPECT_EQ(out["af"]["rows"][0][0], 2);
  EXPECT_EQ(out["af"]["rows"][8][31], -3);
  // Two raw AF blocks are expected, each shown as spaced hex text whose first four bytes are
  // pinned below.
  EXPECT_EQ(out["raw"]["af"].size(), 2u);
  EXPECT_EQ(out["raw"]["af"][0].get<std::string>().substr(0, 11), "FF F5 FF FF");
}

TEST(CliSettings, DumpNeedsALensAndItsProductInformation) {
  const std::string info = kServer + "/4A1/KV/0123/1.03.ini";
  // An empty dock has no lens, so dump fails with exit code 1 even though product information is
  // given.
  EXPECT_EQ(RunCli("", {"settings", "dump", "--device", "sim:empty-dock", "--product-info", info}).exitCode, 1);
  // Without a file the server is asked: here none answers, and the history is empty.
  TempDir dir;
  // The config lives under a scratch XDG_DATA_HOME and names a local URL; the fresh data folder
  // has no lens history either.
  dir.Write("share/ORVANE/ORVANE Calibrix/CBXConfig.ini", "[CBX Config]\nURL=http://127.0.0.1:9/\n");
  // Only a nonzero exit is required here; the exact code is not pinned.
  EXPECT_NE(RunCli("env XDG_DATA_HOME=" + ShellQuote(dir / "share"), {"settings", "dump", "--device", "sim:zoom-lens-dock"})
                .exitCode,
            0);
}

// ---- without --product-info: the update check's file, else the lens history's record ----

class CliSettingsFetched : public ::testing::Test {
 protected:
  // server_ is built at member initialization, before SetUp runs, so its base URL exists when the
  // config is written.
  void SetUp() override { Configure(server_->BaseUrl()); }
  // Each call rewrites the whole config, so a later call replaces the URL an earlier one wrote.
  void Configure(const std::string& url) const {
    dir_.Write("share/ORVANE/ORVANE Calibrix/CBXConfig.ini", "[CBX Config]\nURL=" + url + "\n");
  }
  // The configured server stops answering.
  void ServerDown() {
    // The URL is taken before the reset because the reset destroys the server; writing the same
    // URL back leaves the config pointing at an address that no longer answers.
    const std::string url = server_->BaseUrl();
    server_.reset();
    Configure(url);
  }
  RunResult Run(std::vector<std::string> args) const {
    // The zoom lens device is appended after the caller's arguments.
    args.insert(args.end(), {"--device", "sim:zoom-lens-dock"});
    // Both the data folder and the downloads folder point into the scratch directory, so all runs
    // of one test share one config and one lens history.
    return RunCli("env XDG_DATA_HOME=" + ShellQuote(dir_ / "share") + " XDG_DOWNLOAD_DIR=" +
                      ShellQuote(dir_ / "downloads"),
                  args, true);
  }
  // The same lens values whichever file said where they live.
  static void ExpectZoomLensValues(const RunResult& r) {
    // Printed with stderr, where the product-information source and any error go.
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = nlohmann::json::parse(r.out);
    EXPECT_EQ(out["cs"]["manualOverrideLevel"], 8);
    EXPECT_EQ(out["af"]["rows"][8][31], -3);
  }

  TempDir dir_;
  std::unique_ptr<LoopbackServer> server_ = std::make_unique<LoopbackServer>(kServer);
};

TEST_F(CliSettingsFetched, DumpAsksTheUpdateServer) {
  const auto r = Run({"settings", "dump", "--json"});
  ExpectZoomLensValues(r);
  // The source of the product information is reported on stderr, apart from the JSON on stdout.
  EXPECT_NE(r.err.find("Product information: from the update server"), std::string::npos) << r.err;
}

TEST_F(CliSettingsFetched, WithTheServerDownTheHistoryRecordStandsIn) {
  // The lens met once while the server answered: the history keeps its record.
  ASSERT_EQ(Run({"check"}).exitCode, 0);
  ServerDown();
  const auto r = Run({"settings", "dump", "--json"});
  ExpectZoomLensValues(r);
  EXPECT_NE(r.err.find("Product information: from the lens history's record of ORVANE 24-70mm"), std::string::npos)
      << r.err;
}

TEST_F(CliSettingsFetched, WithNeitherTheCommandFailsAndSaysWhy) {
  ServerDown();
  // Both dump and set need product information, so each must fail with exit code 1 and the same
  // message once the server is down and the history holds no record.
  for (const auto& command : {std::vector<std::string>{"settings", "dump"},
                              std::vector<std::string>{"settings", "set", "--af-function", "afl"}}) {
    // Names the subcommand in any failure, since both iterations share the assertions.
    SCOPED_TRACE(command[1]);
    const auto r = Run(command);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("no product information for this lens"), std::string::npos) << r.err;
  }
}

// "28mm" is not one of the zoom lens's focal-length labels and "zone 5" is past its four zones;
// each refusal must list the labels that do exist.
TEST(CliSettings, AnUnknownAfLabelIsRefusedWithTheLabelsThereAre) {
  const auto r = RunCli("", {"settings", "set", "--device", "sim:zoom-lens-dock", "--product-info",
                             kServer + "/4A1/KV/0123/1.03.ini", "--af-cell", "28mm:zone 1=+1"}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("24mm, 35mm, 50mm, 70mm"), std::string::npos) << r.err;
  const auto zone = RunCli("", {"settings", "set", "--device", "sim:zoom-lens-dock", "--product-info",
                                kServer + "/4A1/KV/0123/1.03.ini", "--af-cell", "24mm:zone 5=+1"}, true);
  EXPECT_EQ(zone.exitCode, 1);
  EXPECT_NE(zone.err.find("zone 1, zone 2, zone 3, zone 4"), std::string::npos) << zone.err;
}

// A command that talks to the lens keeps the same log as every run: with LOG=1 a failed read
// is in CBXLog.txt between the run's start and end lines.
TEST(CliSettings, AFailedDumpIsLogged) {
  TempDir dir;
  // LOG=1 in the config turns logging on; CBXLog.txt is then read from the same data folder.
  dir.Write("share/ORVANE/ORVANE Calibrix/CBXConfig.ini", "[CBX Config]\nLOG=1\n");
  DockSim sim(CALIBRIX_DOCK_SIM, "zoom-lens-dock");
  // An empty device path means the simulator did not start, and nothing after this could run.
  ASSERT_FALSE(sim.Device().empty());
  sim.Command("fault disconnect-after 20");  // the link drops while the AF area is read
  const std::string env = "env XDG_DATA_HOME=" + ShellQuote(dir / "share");
  EXPECT_EQ(RunCli(env, {"settings", "dump", "--device", sim.Device(), "--product-info",
                         kServer + "/4A1/KV/0123/1.03.ini"}).exitCode, 1);
  // A failed dump must still write the run's start line, an ErrNo entry and the end line.
  const std::string log = ReadFile(dir / "share/ORVANE/ORVANE Calibrix/CBXLog.txt");
  EXPECT_NE(log.find("Start ORVANE Calibrix"), std::string::npos) << log;
  EXPECT_NE(log.find("ErrNo."), std::string::npos) << log;
  EXPECT_NE(log.find("End ORVANE Calibrix"), std::string::npos) << log;
}

// A lens that stops answering in the middle of the read ends the command at its --timeout,
// not after a read time-out per unit.
TEST(CliSettings, DumpStopsAtItsTimeout) {
  TempDir dir;
  DockSim sim(CALIBRIX_DOCK_SIM, "zoom-lens-dock");
  ASSERT_FALSE(sim.Device().empty());
  sim.Command("fault silent 0x0603");
  // The outer `timeout -s KILL 60` bounds the whole run, so a command that ignores --timeout ends
  // with a kill instead of hanging the suite.
  const std::string env = "timeout -s KILL 60 env XDG_DATA_HOME=" + ShellQuote(dir / "share");
  const auto r = RunCli(env, {"settings", "dump", "--timeout", "1", "--device", sim.Device(), "--product-info",
                              kServer + "/4A1/KV/0123/1.03.ini"}, true);
  // Exit code 6 is the one expected when --timeout expires, and the message must name the option.
  EXPECT_EQ(r.exitCode, 6) << r.err;
  EXPECT_NE(r.err.find("--timeout"), std::string::npos) << r.err;
}

// ---- settings set: what reaches the lens, byte for byte ----

const std::string kFixtures = CALIBRIX_SOURCE_DIR "/tests/settings/fixtures";
// Product information of the zoom lens, whose CS record lives inside its AF area.
const std::string kZoomInfo = kServer + "/4A1/KV/0123/1.03.ini";
// Product information of the ml-mount lens, whose record lives in a CS area of its own.
const std::string kMlInfo = kServer + "/B15/TL/0290/1.00.ini";
// A simulator profile given as a path, holding an unknown manual-override switch byte and an
// invalid AF speed byte.
const std::string kUnusualBytes = kFixtures + "/zoom-lens-unusual-bytes.json";

using Bytes = std::vector<std::uint8_t>;

// Fills `length` bytes from offset `at` with `byte`; a patch of length 1 sets a single byte.
struct Patch {
  std::size_t at;
  std::size_t length;
  std::uint8_t byte;
};
using Patches = std::vector<Patch>;

// Concatenates two patch lists; patches are applied in order, so where two overlap the later one
// wins.
Patches operator+(Patches a, const Patches& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The zoom lens keeps its CS record at 0x000 and 0xE00 of its AF area.
Patches Cs(std::size_t offset, std::uint8_t byte) { return {{offset, 1, byte}, {0xE00 + offset, 1, byte}}; }

// A zone of its current AF table (0x200) and the same zone of the half-scale copy (0x800).
Patches Zone(int firstRow, int rows, int firstColumn, int columns, std::uint8_t table, std::uint8_t halfScale) {
  // Worked example: Zone(8, 4, 22, 10, ...) covers rows 8..11; row 8 starts at 8 * 32 + 22 = 278,
  // so it patches 0x200 + 278 = 0x316 and 0x800 + 278 = 0x916, 10 bytes each, eight patches in
  // all.
  Patches out;
  for (int r = firstRow; r < firstRow + rows; ++r) {
    const auto at = static_cast<std::size_t>(r * 32 + firstColumn);
    out.push_back({0x200 + at, static_cast<std::size_t>(columns), table});
    out.push_back({0x800 + at, static_cast<std::size_t>(columns), halfScale});
  }
  return out;
}

// Offset -> byte of every byte that differs.
std::map<std::size_t, int> Changes(const Bytes& before, const Bytes& after) {
  std::map<std::size_t, int> changes;
  for (std::size_t i = 0; i < after.size(); ++i) {
    // An offset past the end of `before` always counts as changed; bytes only in `before` are
    // never reported.
    if (i >= before.size() || before[i] != after[i]) changes[i] = after[i];
  }
  return changes;
}

// Drives `settings set` and `settings dump` through the CLI against a simulator, reading the
// simulator's memory straight before and after.
class CliSettingsSet : public ::testing::Test {
 protected:
  void StartSimulator(const std::string& profile) {
    // The old simulator is destroyed before the new one starts, so at most one runs at a time.
    sim_.reset();
    sim_ = std::make_unique<test::DockSim>(CALIBRIX_DOCK_SIM, profile);
    ASSERT_FALSE(sim_->Device().empty()) << profile;
    device_ = sim_->Device();
  }
  // Empty for an area the lens does not have.
  Bytes Memory(const std::string& area) { return sim_->Memory(area); }
  test::RunResult Settings(const std::string& command, const std::string& info, std::vector<std::string> args) {
    // Subcommand, device and product information go first; the case's own options follow them.
    args.insert(args.begin(), {"settings", command, "--device", device_, "--product-info", info});
    // Every write keeps a snapshot in the data folder: a scratch one.
    return test::RunCli("env XDG_DATA_HOME=" + ShellQuote(dir_ / "share"), args);
  }

  TempDir dir_;
  std::unique_ptr<test::DockSim> sim_;
  std::string device_;
};

struct SetCase {
  const char* what;
  std::string profile;
  std::string info;
  std::vector<std::string> args;
  std::string area;  // the area that holds the record: af (standard lens) or cs (ml mount)
  Patches written;   // applied to the area as it was; every other byte stays
  const char* shown;  // a JSON pointer into `settings dump --json`
  nlohmann::json value;
};

TEST_F(CliSettingsSet, WritesExactlyTheEditedBytesAndDumpShowsThem) {
  // Grid g covers rows 4g..4g+3 of 32-byte rows, and zones count from the right: zone 0 is bytes
  // 22..31, zone 1 bytes 14..21, zone 3 bytes 0..5; so "1:1=5" patches rows 4..7, bytes 14..21, in
  // both tables, and "50 MM:Zone1" names the same cell as "2:0".
  const SetCase cases[] = {
      {"AF speed of mode 2", "zoom-lens-dock", kZoomInfo, {"--mode", "2", "--af-speed", "quality"}, "af",
       Cs(4, 0xFD), "/cs/customModes/1/afSpeed", "quality priority"},
      {"level 0 is level 1", "zoom-lens-dock", kZoomInfo, {"--manual-override-level", "0"}, "af", Cs(9, 0xFE),
       "/cs/manualOverrideLevel", 1},
      {"limiter clamped to n = 10, upper stays", "zoom-lens-dock", kZoomInfo, {"--mode", "1", "--limiter", "12,3"},
       "af", Cs(2, 0xFC), "/cs/customModes/0/limiterLower", 3},
      {"AF function and override off", "zoom-lens-dock", kZoomInfo,
       {"--af-function", "af-on", "--manual-override", "off"}, "af", Cs(8, 0xFF) + Cs(12, 0x55),
       "/cs/afFunctionButton", "AF-ON"},
      {"leftmost cell of grid 2: rows 8..11, last zone (bytes 22..31)", "zoom-lens-dock", kZoomInfo,
       {"--af-cell", "2:0=+3"}, "af", Zone(8, 4, 22, 10, 0xFC, 0xFE), "/af/rows/8/31", 3},
      {"labels name the cell, ignoring case and spaces", "zoom-lens-dock", kZoomInfo, {"--af-cell", "50 MM:Zone1=+3"},
       "af", Zone(8, 4, 22, 10, 0xFC, 0xFE), "/af/grid/values/2/0", 3},
      {"cell value clamped to -20", "zoom-lens-dock", kZoomInfo, {"--af-cell", "0:3=-25"}, "af",
       Zone(0, 4, 0, 6, 0x13, 0x75), "/af/rows/0/0", -20},
      {"CS and AF in one run", "zoom-lens-dock", kZoomInfo, {"--af-cell", "1:1=5", "--af-function", "af-on"}, "af",
       Cs(12, 0x55) + Zone(4, 4, 14, 8, 0xFA, 0xFD), "/af/rows/7/14", 5},
      {"reset of all settings", "zoom-lens-dock", kZoomInfo, {"--reset"}, "af",
       Cs(4, 0xFF) + Cs(5, 0xF5) + Cs(6, 0xFF) + Cs(7, 0xFF) + Patches{{0x200, 0x200, 0xFF}, {0x800, 0x200, 0xFF}},
       "/cs/customModes/1/limiterUpper", 10},
      {"unknown switch byte: on with the erased level stored as level 1", kUnusualBytes, kZoomInfo,
       {"--manual-override", "on"}, "af", Cs(8, 0x55) + Cs(9, 0xFE), "/cs/manualOverride", true},
      {"invalid AF speed byte replaced by the edit", kUnusualBytes, kZoomInfo, {"--mode", "1", "--af-speed", "speed"},
       "af", Cs(0, 0xFE), "/cs/customModes/0/afSpeed", "speed priority"},
      {"ml: MF sensitivity, write counter 3 -> 4", "ml-mount-lens", kMlInfo, {"--mf-sensitivity", "fast"}, "cs",
       {{0, 1, 0xFB}, {2, 1, 0xFD}}, "/cs/mfSensitivity", "fast"},
      {"ml: position clamped to n - 1 = 7", "ml-mount-lens", kMlInfo,
       {"--mode", "2", "--limiter", "9", "--os-mode", "standard"}, "cs", {{0, 1, 0xFB}, {6, 1, 0xF8}, {7, 1, 0xFF}},
       "/cs/customModes/1/limiterPosition", 7},
      {"ml: reset of screen 12", "ml-mount-lens", kMlInfo, {"--reset"}, "cs", {{0, 1, 0xFB}, {6, 1, 0xFF}},
       "/cs/customModes/1/limiterPosition", 0},
      {"ml: a value the lens holds spends no write", "ml-mount-lens", kMlInfo, {"--mf-sensitivity", "normal"}, "cs",
       {}, "/cs/writeCount", 3},
  };
  // Each case gets a fresh simulator, so no case sees another's writes.
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartSimulator(c.profile);
    const Bytes before = Memory(c.area);
    auto args = c.args;
    // `--json` makes set report what it wrote under "written".
    args.push_back("--json");
    const auto r = Settings("set", c.info, args);
    ASSERT_EQ(r.exitCode, 0) << r.out;
    // A case with no patches expects an empty "written" list; any patch means a write must be
    // reported.
    EXPECT_EQ(nlohmann::json::parse(r.out)["written"].empty(), c.written.empty()) << r.out;

    Bytes expected = before;
    // Every patch must lie inside the area as read before the run.
    for (const Patch& p : c.written) std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(p.at), p.length, p.byte);
    // Both sides are measured against `before`, so a patch that rewrites a byte with its present
    // value counts as no change on either side.
    EXPECT_EQ(Changes(before, Memory(c.area)), Changes(before, expected));

    const auto dump = Settings("dump", c.info, {"--json"});
    ASSERT_EQ(dump.exitCode, 0);
    // at() with a JSON pointer throws when the path is absent, which fails the case instead of
    // comparing against null.
    EXPECT_EQ(nlohmann::json::parse(dump.out).at(nlohmann::json::json_pointer(c.shown)), c.value);
  }
}

// The zoom lens's table as its screen shows it: 24mm is rows 0..3 (all +2), 50mm rows 8..11
// (all -3); zone 1, the leftmost, is the last column zone.
TEST_F(CliSettingsSet, DumpShowsTheAfTableAsItsScreenDoes) {
  StartSimulator("zoom-lens-dock");
  // The leftmost cell of the 24mm row becomes -5, so the first column of the text dump stands
  // apart from the profile's +2.
  ASSERT_EQ(Settings("set", kZoomInfo, {"--af-cell", "0:0=-5"}).exitCode, 0);
  const auto text = Settings("dump", kZoomInfo, {});
  ASSERT_EQ(text.exitCode, 0) << text.out;
  // The words of the line that begins with `label`.
  auto line = [&](const std::string& label) {
    std::istringstream in(text.out);
    for (std::string l; std::getline(in, l);) {
      std::istringstream words(l);
      std::vector<std::string> out;
      for (std::string w; words >> w;) out.push_back(w);
      if (!out.empty() && out[0] == label) return out;
    }
    return std::vector<std::string>{};
  };
  EXPECT_EQ(line("zone"), (std::vector<std::string>{"zone", "1", "zone", "2", "zone", "3", "zone", "4"})) << text.out;
  EXPECT_EQ(line("24mm"), (std::vector<std::string>{"24mm", "-5", "+2", "+2", "+2"})) << text.out;
  EXPECT_EQ(line("50mm"), (std::vector<std::string>{"50mm", "-3", "-3", "-3", "-3"})) << text.out;
  // The plain text dump leaves the raw 16 by 32 table out, while --raw adds it.
  EXPECT_EQ(text.out.find("16 rows of 32"), std::string::npos) << text.out;
  EXPECT_NE(Settings("dump", kZoomInfo, {"--raw"}).out.find("16 rows of 32"), std::string::npos);

  const auto json = Settings("dump", kZoomInfo, {"--json"});
  ASSERT_EQ(json.exitCode, 0);
  const auto grid = nlohmann::json::parse(json.out)["af"]["grid"];
  EXPECT_EQ(grid["focalLengths"], nlohmann::json({"24mm", "35mm", "50mm", "70mm"}));
  EXPECT_EQ(grid["zones"][0], "zone 1");
  // Row 0 of the grid is 24mm; the edited -5 sits in its zone 1, the first value.
  EXPECT_EQ(grid["values"][0], nlohmann::json({-5, 2, 2, 2}));
  EXPECT_EQ(grid["values"][2][0], -3);
}

struct RefusalCase {
  const char* what;
  std::string profile;
  std::string info;
  std::vector<std::string> args;
};

// Each refusal must exit with 1 and leave both memory areas byte for byte as they were.
TEST_F(CliSettingsSet, RefusalsWriteNothing) {
  // Product information with AF speed and manual override switched off.
  const std::string flagsOff = kFixtures + "/4A1-no-af-speed-no-override.ini";
  // A simulator profile of an ml-mount lens already at its write-count limit.
  const std::string worn = kFixtures + "/ml-mount-lens-at-write-limit.json";
  const RefusalCase cases[] = {
      {"ml lens at its write-count limit", worn, kMlInfo, {"--mf-sensitivity", "fast"}},
      {"ml lens at its write-count limit, reset", worn, kMlInfo, {"--reset"}},
      {"AF speed switched off", "zoom-lens-dock", flagsOff, {"--mode", "1", "--af-speed", "quality"}},
      {"manual override switched off", "zoom-lens-dock", flagsOff, {"--manual-override", "off"}},
      {"MF sensitivity on a standard lens", "zoom-lens-dock", kZoomInfo, {"--mf-sensitivity", "slow"}},
      {"AF fine adjustment on an ml lens", "ml-mount-lens", kMlInfo, {"--af-cell", "0:0=1"}},
      {"AF speed on an ml lens", "ml-mount-lens", kMlInfo, {"--mode", "1", "--af-speed", "speed"}},
      {"grid beyond the lens's four", "zoom-lens-dock", kZoomInfo, {"--af-cell", "4:0=1"}},
      {"one limiter index on a standard lens", "zoom-lens-dock", kZoomInfo, {"--mode", "1", "--limiter", "3"}},
      {"level while the override is off", kUnusualBytes, kZoomInfo, {"--manual-override-level", "5"}},
      {"a mode value without a mode", "zoom-lens-dock", kZoomInfo, {"--os-mode", "2"}},
      {"nothing to set", "zoom-lens-dock", kZoomInfo, {}},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartSimulator(c.profile);
    // Memory is empty for an area the lens lacks, so both areas can be compared whichever kind of
    // lens the case uses.
    const Bytes af = Memory("af"), cs = Memory("cs");
    EXPECT_EQ(Settings("set", c.info, c.args).exitCode, 1);
    EXPECT_EQ(Memory("af"), af);
    EXPECT_EQ(Memory("cs"), cs);
  }
}

}  // namespace
}  // namespace cbx::test
