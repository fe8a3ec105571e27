// calibrix-cli check and update: the device session in a terminal, against virtual devices
// and a loopback server serving the sample server tree.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "RunCli.h"
#include "support/LoopbackServer.h"
#include "support/Subprocess.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

namespace fs = std::filesystem;
using test::RunCli;

const std::string kSource = CALIBRIX_SOURCE_DIR;

class CliSession : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string data = dir_ / "share/ORVANE/ORVANE Calibrix";
    fs::create_directories(data);
    std::ofstream(data + "/CBXConfig.ini") << "[CBX Config]\nURL=" << server_.BaseUrl() << "\nLOG=1\n";
  }
  std::string Env() const {
    return "env XDG_DATA_HOME=" + test::ShellQuote(dir_ / "share") +
           " XDG_DOWNLOAD_DIR=" + test::ShellQuote(dir_ / "downloads");
  }

  // A simulator serving one profile (a name or a file) on a free loopback port.
  void StartSimulator(const std::string& profile) {
    sim_ = std::make_unique<test::Subprocess>(
        std::vector<std::string>{CALIBRIX_DOCK_SIM, "--profile", profile, "--listen", "127.0.0.1:0"});
    const std::string line = sim_->ReadLine();
    const std::string prefix = "listening on ";
    ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
    device_ = "vhid:" + line.substr(prefix.size());
  }
  std::string Memory(const char* area) {
    sim_->Send(std::string("memory ") + area);
    return sim_->ReadLine();
  }
  // The JSON lines an update printed.
  static std::vector<nlohmann::json> Lines(const std::string& out) {
    std::vector<nlohmann::json> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    return lines;
  }
  static std::vector<int> AttachedChecks(const std::vector<nlohmann::json>& lines) {
    std::vector<int> results;
    for (const auto& l : lines) {
      if (l["event"] == "check" && l["device"] == "attached") results.push_back(l["result"]);
    }
    return results;
  }
  nlohmann::json Settings(const std::string& productInfo) {
    const auto r = RunCli(Env(), {"settings", "dump", "--json", "--device", device_, "--product-info", productInfo});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    return r.exitCode == 0 ? nlohmann::json::parse(r.out) : nlohmann::json();
  }

  test::TempDir dir_;
  test::LoopbackServer server_{kSource + "/demo/server"};
  std::unique_ptr<test::Subprocess> sim_;
  std::string device_;
};

struct CheckCase {
  const char* profile;
  int usbCheck;
  int attachedCheck;  // -1: nothing attached
  const char* attachedCode;
  const char* usbFinding;
  const char* attachedFinding;
};

void PrintTo(const CheckCase& c, std::ostream* os) { *os << c.profile; }

constexpr const char* kUsbUpToDate = "The USB device firmware is up to date.";

class CliCheck : public CliSession, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CliCheck, ReportsWhatTheServerSaidForEachDevice) {
  const CheckCase& c = GetParam();
  const auto r = RunCli(Env(), {"check", "--json", "--device", std::string("sim:") + c.profile});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  const auto out = nlohmann::json::parse(r.out);
  EXPECT_EQ(out["usbDevice"]["check"], c.usbCheck);
  EXPECT_EQ(out["usbDevice"]["finding"], c.usbFinding);
  if (c.attachedCheck < 0) {
    EXPECT_TRUE(out["attached"].is_null());
  } else {
    EXPECT_EQ(out["attached"]["check"], c.attachedCheck);
    EXPECT_EQ(out["attached"]["record"]["productCodeText"], c.attachedCode);
    EXPECT_EQ(out["attached"]["finding"], c.attachedFinding);
  }
}

// check installs nothing, so it asks nothing: what the server offers is reported as found.
TEST_P(CliCheck, ReportsFindingsInsteadOfQuestions) {
  const CheckCase& c = GetParam();
  const auto r = RunCli(Env(), {"check", "--device", std::string("sim:") + c.profile}, true);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_THAT(r.out, ::testing::HasSubstr(c.usbFinding));
  EXPECT_THAT(r.out, ::testing::HasSubstr(c.attachedFinding));
  EXPECT_THAT(r.out + r.err, ::testing::Not(::testing::HasSubstr("Do you want")));
}

INSTANTIATE_TEST_SUITE_P(Profiles, CliCheck,
                         ::testing::Values(CheckCase{"empty-dock", 1, -1, "", kUsbUpToDate, ""},
                                           CheckCase{"zoom-lens-dock", 1, 0, "4A1", kUsbUpToDate,
                                                     "Lens firmware 1.03 is available (installed: 1.02)."},
                                           CheckCase{"mount-converter", 0, 0, "89S",
                                                     "Mount converter firmware 1.03 is available (installed: 1.02).",
                                                     "Lens firmware 1.03 is available (installed: 1.02)."},
                                           CheckCase{"flash-unit", 1, 0, "F31", kUsbUpToDate,
                                                     "Flash unit firmware 1.02 is available (installed: 1.01)."}),
                         [](const auto& test) {
                           std::string name = test.param.profile;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

TEST_F(CliSession, CheckWithoutADeviceExitsThree) {
  StartSimulator("zoom-lens-dock");
  sim_->Send("unplug");
  ASSERT_EQ(sim_->ReadLine(), "ok");
  EXPECT_EQ(RunCli(Env(), {"check", "--device", device_, "--wait", "1"}).exitCode, 3);
}

TEST_F(CliSession, WatchFollowsTheDeviceUntilInterrupted) {
  StartSimulator("zoom-lens-dock");
  setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
  setenv("XDG_DOWNLOAD_DIR", (dir_ / "downloads").c_str(), 1);
  test::Subprocess watch({CALIBRIX_CLI, "watch", "--json", "--device", device_});
  // Reads event lines until one matches; false when none comes in time.
  const auto awaitLine = [&](const std::function<bool(const nlohmann::json&)>& wanted) {
    for (std::string line = watch.ReadLine(); !line.empty(); line = watch.ReadLine()) {
      if (wanted(nlohmann::json::parse(line))) return true;
    }
    return false;
  };
  EXPECT_TRUE(awaitLine([](const auto& e) { return e["event"] == "check" && e["device"] == "attached"; }));
  // Nobody at the terminal: the offer is declined and the lens is shown.
  EXPECT_TRUE(awaitLine([](const auto& e) { return e["event"] == "screen" && e["screen"] == 0; }));
  sim_->Send("unplug");
  // The pulled device is told as a device change, and the session lets it go.
  bool told = false, lampOff = false;
  EXPECT_TRUE(awaitLine([&](const auto& e) {
    told = told || (e["event"] == "device" && e["message"] == "device-change");
    lampOff = lampOff || (e["event"] == "lamp" && e["on"] == false);
    return told && lampOff;
  }));
  sim_->Send("plug");
  EXPECT_TRUE(awaitLine([](const auto& e) { return e["event"] == "device" && e["message"] == "dock-opened"; }));
  watch.Signal(SIGINT);
  ASSERT_TRUE(watch.WaitExit(std::chrono::seconds(10)));
  EXPECT_EQ(watch.exitCode(), 0);
}

TEST_F(CliSession, UpdateOfTheAttachedLensKeepsItsSettingsInPlace) {
  StartSimulator("zoom-lens-dock");
  const std::string before = Memory("af");
  ASSERT_GT(before.size(), 3u);

  // Aimed at the USB device only: the lens's offer is declined and nothing is written.
  const auto declined = RunCli(Env(), {"update", "--yes", "--target", "dock", "--json", "--device", device_});
  EXPECT_EQ(declined.exitCode, 1);
  EXPECT_EQ(Memory("af"), before);

  const auto r = RunCli(Env(), {"update", "--yes", "--target", "attached", "--json", "--device", device_});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  // Newer before, newest after the firmware went in.
  EXPECT_THAT(AttachedChecks(Lines(r.out)), ::testing::ElementsAre(0, 1));
  EXPECT_EQ(Memory("af"), before);
  // The settings read before the firmware went in were kept before they were written back.
  std::vector<nlohmann::json> kept;
  for (const auto& file : std::filesystem::directory_iterator(dir_ / "share/ORVANE/ORVANE Calibrix/Backups/4A1-12345678")) {
    kept.push_back(nlohmann::json::parse(test::ReadFile(file.path().string())));
  }
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0]["reason"], "restore-after-update");
  EXPECT_EQ(kept[0]["lens"]["firmwareVersion"], "1.02.0000.1");
  // The history written at the end knows the lens with its new version.
  const auto history = RunCli(Env(), {"history", "list", "--json"});
  ASSERT_EQ(history.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(history.out)[0]["rawVersion"], "1.03.0412.1");
}

TEST_F(CliSession, UpdateOfAnMlMountLensMovesTheWriteCounterOnByOne) {
  // Newer firmware for the ml-mount lens (1.16 against its 1.01), and a lens that reports it
  // once it has taken the image.
  std::string info = test::ReadFile(kSource + "/demo/server/B15/TL/0290/1.00.ini");
  info.replace(info.find("Fwversion=1.06.0000.1"), 21, "Fwversion=1.16.0000.1");
  server_.Replace("/B15/TL/0290/1.00.ini", info);
  server_.Replace("/B15/TL/0290/1.10.ini", info);
  const std::string infoFile = dir_.Write("B15.ini", info);
  auto profile = nlohmann::json::parse(test::ReadFile(kSource + "/demo/devices/ml-mount-lens.json"));
  profile["behaviour"]["versionBytesAfterUpdate"] = {"0x01", "0x00", "0x60", "0x11"};
  StartSimulator(dir_.Write("ml-lens.json", profile.dump()));

  const std::string af = Memory("af"), cs = Memory("cs");
  const auto settings = Settings(infoFile);
  const auto r = RunCli(Env(), {"update", "--yes", "--target", "attached", "--json", "--device", device_});
  ASSERT_EQ(r.exitCode, 0) << r.out;
  EXPECT_THAT(AttachedChecks(Lines(r.out)), ::testing::ElementsAre(0, 1)) << r.out;
  EXPECT_EQ(Memory("af"), af);
  EXPECT_NE(Memory("cs"), cs);
  auto after = Settings(infoFile);
  EXPECT_EQ(after["cs"]["writeCount"], settings["cs"]["writeCount"].get<int>() + 1);
  after["cs"]["writeCount"] = settings["cs"]["writeCount"];
  EXPECT_EQ(after["cs"], settings["cs"]);
}

// A product file whose plan places firmware past the end of the file: the update is refused
// before the lens hears a firmware command, and the command says it failed.
TEST_F(CliSession, UpdateWhosePlanDoesNotFitTheFileSendsNoFirmwareCommand) {
  std::string info = test::ReadFile(kSource + "/demo/server/4A1/KV/0123/1.02.ini");
  const std::string plan = "FW=3,0,1024,0,0,512,4000,512,384,7000,896,128";
  ASSERT_NE(info.find(plan), std::string::npos);
  // The last sector starts 1 KiB before the end of the 32 KiB image and needs 4 KiB.
  info.replace(info.find(plan), plan.size(), "FW=3,0,1024,0,0,512,4000,512,384,31744,896,128");
  server_.Replace("/4A1/KV/0123/1.02.ini", info);
  StartSimulator("zoom-lens-dock");
  const auto r = RunCli("timeout -s KILL 120 " + Env(),
                        {"update", "--yes", "--target", "attached", "--json", "--timeout", "100", "--device", device_},
                        true);
  EXPECT_NE(r.exitCode, 0) << r.out;
  EXPECT_THAT(r.err, ::testing::HasSubstr("did not complete")) << r.err;
  EXPECT_THAT(test::ReadFile(dir_ / "share/ORVANE/ORVANE Calibrix/CBXLog.txt"), ::testing::HasSubstr("ErrNo.2123"));
  sim_->Send("received 0x0501");
  EXPECT_EQ(sim_->ReadLine(), "ok 0");
}

// A one-shot command against a device that fails the same way every time: the work that
// failed (or that completed, whatever the lens says afterwards) is started once and the
// command ends on its own.
struct OnceCase {
  const char* name;
  const char* profile;
  bool unreadableLens;  // needs recovery (0xCC), version bytes FF FF FF FF; newest after an update
  const char* fault;    // a simulator command, or empty
  std::vector<std::string> command;
  const char* startCode;  // the request that starts the work
  int exitCode;
  const char* reported;  // what standard error says, as an extended regular expression
};

void PrintTo(const OnceCase& c, std::ostream* os) { *os << c.name; }

class CliOnce : public CliSession, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(CliOnce, StartsTheWorkOnceAndEnds) {
  const OnceCase& c = GetParam();
  auto profile = nlohmann::json::parse(test::ReadFile(kSource + "/demo/devices/" + c.profile + ".json"));
  if (c.unreadableLens) {
    profile["attached"]["versionBytes"] = {"0xFF", "0xFF", "0xFF", "0xFF"};
    profile["attached"]["status"] = "0xCC";
    profile["behaviour"]["versionBytesAfterUpdate"] = {"0x21", "0x41", "0x30", "0x10"};  // 1.03.0412.1
  }
  StartSimulator(dir_.Write("device.json", profile.dump()));
  if (*c.fault != '\0') {
    sim_->Send(c.fault);
    ASSERT_EQ(sim_->ReadLine(), "ok");
  }
  auto args = c.command;
  for (const std::string a : {"--json", "--timeout", "100", "--device"}) args.push_back(a);
  args.push_back(device_);
  // A run that never ends is killed from outside.
  const auto r = RunCli("timeout -s KILL 120 " + Env(), args, true);
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_THAT(r.err, ::testing::ContainsRegex(c.reported));
  sim_->Send(std::string("received ") + c.startCode);
  EXPECT_EQ(sim_->ReadLine(), "ok 1");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, CliOnce,
    ::testing::Values(
        OnceCase{"still_recovering_after_a_complete_update", "zoom-lens-dock", true, "",
                 {"update", "--yes", "--target", "attached"}, "0x0501", 0, "still reports status 0xCC"},
        OnceCase{"unplugged_at_block_20_back_after_1s", "zoom-lens-dock", false, "fault drop-at-block 20 1000",
                 {"update", "--yes", "--target", "attached"}, "0x0501", 1, "did not complete"},
        OnceCase{"link_dropped_at_settings_unit_60", "zoom-lens-dock", false, "fault drop-at-unit 60",
                 {"check"}, "0x0601", 0, ""},
        // Every answer is one report late: the identification fails, and the device that
        // answers again is not identified again (its version is read once). Whether it is
        // seen back before the run settles depends on timing; either way the run ends.
        OnceCase{"unsolicited_status_before_every_answer", "zoom-lens-dock", false, "fault unsolicited-status",
                 {"check"}, "0x0403", 1, "not served again|lost during the check"}),
    [](const auto& test) { return std::string(test.param.name); });

// A check or an update ends once the session has nothing more to do, with no quiet time
// waited out; a USB device that restarts after its own update is still waited for, since
// only its re-check makes the update count. The bound is generous: the wait this replaces
// alone took longer.
struct PromptCase {
  const char* name;
  const char* profile;
  const char* patch;  // merged into the profile
  std::vector<std::string> command;
  int exitCode;
  const char* reported;  // what standard error says, as an extended regular expression
  int restartMs;         // how long the device itself stays away
};

void PrintTo(const PromptCase& c, std::ostream* os) { *os << c.name; }

class CliPrompt : public CliSession, public ::testing::WithParamInterface<PromptCase> {};

TEST_P(CliPrompt, EndsWhenTheRunIsOver) {
  constexpr auto kAfterTheWork = std::chrono::milliseconds(1500);
  const PromptCase& c = GetParam();
  auto profile = nlohmann::json::parse(test::ReadFile(kSource + "/demo/devices/" + c.profile + ".json"));
  profile.merge_patch(nlohmann::json::parse(c.patch));
  auto args = c.command;
  args.insert(args.end(), {"--json", "--device", "sim:" + dir_.Write("device.json", profile.dump())});
  const auto start = std::chrono::steady_clock::now();
  const auto r = RunCli("timeout -s KILL 60 " + Env(), args, true);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
  EXPECT_THAT(r.err, ::testing::ContainsRegex(c.reported));
  EXPECT_LT(took, std::chrono::milliseconds(c.restartMs) + kAfterTheWork);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, CliPrompt,
    ::testing::Values(
        PromptCase{"check_with_nothing_mounted", "empty-dock", "{}", {"check"}, 0, "", 0},
        PromptCase{"update_with_nothing_mounted", "empty-dock", "{}", {"update", "--yes", "--target", "attached"}, 1,
                   "no firmware was installed", 0},
        PromptCase{"update_of_a_restarting_dock", "cine-lens", R"({"attached": null, "behaviour": {"restartMs": 500}})",
                   {"update", "--yes", "--target", "dock"}, 0, "firmware installed and checked", 500}),
    [](const auto& test) { return std::string(test.param.name); });

// The overall bound ends a check that waits on a lens which stopped answering, cleanly:
// the history of what was identified by then is saved.
TEST_F(CliSession, CheckStopsAtItsTimeoutAndKeepsTheHistory) {
  StartSimulator("zoom-lens-dock");
  sim_->Send("fault silent 0x0603");
  ASSERT_EQ(sim_->ReadLine(), "ok");
  const auto r = RunCli("timeout -s KILL 60 " + Env(), {"check", "--timeout", "1", "--device", device_}, true);
  EXPECT_EQ(r.exitCode, 6) << r.err;
  EXPECT_THAT(r.err, ::testing::HasSubstr("--timeout"));
  const auto history = RunCli(Env(), {"history", "list", "--json"});
  ASSERT_EQ(history.exitCode, 0);
  EXPECT_EQ(nlohmann::json::parse(history.out)[0]["serialNumber"], "12345678");
}

// identify reads a device the way the session of check does, so the two agree on what is
// there, also where a read fails or the status is unusual.
struct SameCase {
  const char* name;
  const char* profile;
  const char* patch;  // merged into the profile
  const char* productCode;
};

void PrintTo(const SameCase& c, std::ostream* os) { *os << c.name; }

class CliSameIdentification : public CliSession, public ::testing::WithParamInterface<SameCase> {};

TEST_P(CliSameIdentification, IdentifyAndCheckAgree) {
  const SameCase& c = GetParam();
  auto profile = nlohmann::json::parse(test::ReadFile(kSource + "/demo/devices/" + c.profile + ".json"));
  profile.merge_patch(nlohmann::json::parse(c.patch));
  StartSimulator(dir_.Write("device.json", profile.dump()));
  const auto identify = RunCli(Env(), {"identify", "--json", "--device", device_});
  const auto check = RunCli(Env(), {"check", "--json", "--device", device_});
  EXPECT_EQ(identify.exitCode, check.exitCode);
  ASSERT_FALSE(identify.out.empty());
  const auto id = nlohmann::json::parse(identify.out);
  const auto checked = nlohmann::json::parse(check.out);
  EXPECT_EQ(id["dockRawVersion"], checked["usbDevice"]["dockRawVersion"]);
  const auto& record = checked["attached"]["record"];
  ASSERT_TRUE(record.is_object()) << check.out;
  EXPECT_EQ(record["productCodeText"], c.productCode);
  for (const char* field : {"productCodeText", "serialNumber", "mountCode", "rawVersion"}) {
    EXPECT_EQ(id.value(field, nlohmann::json()), record[field]) << field;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Devices, CliSameIdentification,
    ::testing::Values(
        SameCase{"lens_dock_of_unknown_mount", "zoom-lens-dock", R"({"device": {"mountCode": "0x60"}})", "4A1"},
        SameCase{"converter_of_unknown_mount", "mount-converter", R"({"device": {"mountCode": "0x20"}})", "89S"},
        SameCase{"flash_busy_at_first", "flash-unit", R"({"attached": {"status": "0xEE"}})", "F31"},
        SameCase{"converter_with_nothing_ready", "mount-converter", R"({"attached": {"status": "0x00"}})", "89S"},
        SameCase{"lens_dock_carrying_a_converter", "zoom-lens-dock",
                 R"({"attached": {"productCode": "0x0890", "mountCode": "0x72"}})", "89S"}),
    [](const auto& test) { return std::string(test.param.name); });

// The service bench: three lenses mounted in turn on one dock — one with newer firmware, one
// already newest, one pulled in the middle of its update. Each gets its row, in the report
// on disk as soon as it is done, and Ctrl+C ends the bench cleanly.
TEST_F(CliSession, ServiceBenchReportsEveryLensItServes) {
  auto lens = nlohmann::json::parse(test::ReadFile(kSource + "/demo/devices/zoom-lens-dock.json"));
  lens["attached"]["serialNumber"] = "22222222";
  lens["attached"]["versionBytes"] = {"0x21", "0x41", "0x30", "0x10"};  // 1.03.0412.1, the newest
  const std::string newest = dir_.Write("newest.json", lens.dump());
  lens["attached"]["serialNumber"] = "33333333";
  lens["attached"]["versionBytes"] = {"0x01", "0x00", "0x20", "0x10"};
  const std::string pulled = dir_.Write("pulled.json", lens.dump());
  StartSimulator("zoom-lens-dock");
  setenv("XDG_DATA_HOME", (dir_ / "share").c_str(), 1);
  setenv("XDG_DOWNLOAD_DIR", (dir_ / "downloads").c_str(), 1);
  const std::string report = dir_ / "bench.csv";
  test::Subprocess bench({CALIBRIX_CLI, "service", "--update", "--yes", "--json", "--report", report, "--device", device_});
  const auto awaitEvent = [&](const char* name) {
    for (std::string line = bench.ReadLine(std::chrono::seconds(60)); !line.empty(); line = bench.ReadLine()) {
      if (nlohmann::json::parse(line)["event"] == name) return true;
    }
    return false;
  };
  const auto awaitLensRow = [&] {
    for (std::string line = bench.ReadLine(std::chrono::seconds(60)); !line.empty(); line = bench.ReadLine()) {
      const auto e = nlohmann::json::parse(line);
      if (e["event"] == "row" && e["kind"] == "lens") return e;
    }
    return nlohmann::json();
  };
  const auto nextLens = [&](const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
      sim_->Send(command);
      ASSERT_EQ(sim_->ReadLine(), "ok") << command;
      // The next lens goes on once the bench has seen the last one go.
      if (command == "unmount") {
        ASSERT_TRUE(awaitEvent("taken-off"));
      }
    }
  };
  const auto updated = awaitLensRow();
  nextLens({"unmount", "mount " + newest});
  const auto upToDate = awaitLensRow();
  nextLens({"unmount", "fault unmount-at-block 20", "mount " + pulled});
  const auto failed = awaitLensRow();
  EXPECT_EQ(updated.value("outcome", ""), "updated") << updated;
  EXPECT_EQ(upToDate.value("outcome", ""), "up to date") << upToDate;
  EXPECT_EQ(failed.value("outcome", ""), "failed: removed during the update") << failed;
  bench.Signal(SIGINT);
  ASSERT_TRUE(bench.WaitExit(std::chrono::seconds(10)));
  EXPECT_EQ(bench.exitCode(), 0);

  std::vector<std::string> rows;
  std::istringstream csv(test::ReadFile(report));
  for (std::string line; std::getline(csv, line);) rows.push_back(line);
  const auto lensRow = [](const char* serial, const char* before, const char* after, const char* check,
                          const char* outcome) {
    return ::testing::MatchesRegex(std::string(".*Z,lens,[^,]+,") + serial + "," + before + "," + after + "," + check +
                                   "," + outcome + ",[0-9]+\\.[0-9]\r");
  };
  ASSERT_EQ(rows.size(), 5u) << test::ReadFile(report);
  EXPECT_EQ(rows[0], "time,kind,product,serialNumber,versionBefore,versionAfter,check,outcome,seconds\r");
  EXPECT_THAT(rows[1], ::testing::MatchesRegex(".*Z,dock,.*,up to date,.*"));
  EXPECT_THAT(rows[2], lensRow("12345678", "1\\.02\\.0000\\.1", "1\\.03\\.0412\\.1", "newer firmware", "updated"));
  EXPECT_THAT(rows[3], lensRow("22222222", "1\\.03\\.0412\\.1", "1\\.03\\.0412\\.1", "newest", "up to date"));
  EXPECT_THAT(rows[4], lensRow("33333333", "1\\.02\\.0000\\.1", "1\\.02\\.0000\\.1", "newer firmware",
                               "failed: removed during the update"));
}

// Asking before each update needs someone at a terminal.
TEST_F(CliSession, ServiceBenchRefusesToAskWithoutATerminal) {
  const auto r = RunCli("</dev/null " + Env(), {"service", "--update", "--device", "sim:zoom-lens-dock"}, true);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_THAT(r.err, ::testing::HasSubstr("--yes"));
}

}  // namespace
}  // namespace cbx
