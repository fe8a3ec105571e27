// The update-check workers against a real loopback HTTP server serving demo/server and
// virtual devices from demo/devices.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>

#include "app/Folders.h"
#include "app/Log.h"
#include "dock/DeviceIdentity.h"
#include "sim/DeviceProfile.h"
#include "sim/SimBackend.h"
#include "support/LoopbackServer.h"
#include "support/SilentSessionUi.h"
#include "support/TempDir.h"
#include "update/Download.h"
#include "update/UpdateCheck.h"
#include "update/UpdatePaths.h"

namespace cbx::update {
namespace {

using test::ReadFile;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::Not;

// The root of the source tree, given at build time; the served tree and the device profiles are
// both read from beneath it.
const std::string kSource = CALIBRIX_SOURCE_DIR;

// Questions are answered from a table of kinds. mutex_ guards the table, so setting answers and
// reading them need not happen on the same thread.
class ScriptedUi : public test::SilentSessionUi {
 public:
  void HideUpdateCheckWindow() override { hidden_ = true; }
  void Answer(int kind, int result) {
    std::lock_guard lock(mutex_);
    answers_[kind] = result;
  }
  std::atomic<bool> hidden_{false};

 protected:
  int Reply(int kind, const std::string&) override {
    std::lock_guard lock(mutex_);
    const auto it = answers_.find(kind);
    // A kind with no scripted answer is closed, so an unexpected question ends as if the user
    // dismissed it.
    return it == answers_.end() ? kResultClosed : it->second;
  }

 private:
  std::mutex mutex_;
  std::map<int, int> answers_;
};

class UpdateCheckTest : public ::testing::Test {
 protected:
  // The checker is pointed at the loopback server through serverUrlOverride. Logging goes to a
  // file in the temporary folder, which LogText reads back.
  void SetUp() override {
    server_ = std::make_unique<test::LoopbackServer>(kSource + "/demo/server");
    state_.config.serverUrlOverride = server_->BaseUrl();
    Log::Instance().Configure(true, dir_ / "CBXLog.txt");
  }
  // Logging is switched off so that later tests do not write into a folder that has been removed.
  void TearDown() override { Log::Instance().Configure(false, ""); }

  // Plugs in a virtual device and identifies it as the device session does.
  void Connect(const std::string& profile, std::optional<std::uint8_t> forcedStatus = std::nullopt) {
    device_ = std::make_shared<sim::VirtualDevice>(sim::LoadProfile(kSource + "/demo/devices/" + profile + ".json"));
    // The fault is set before DockDevice is created, so the forced status is in place from the
    // first poll.
    if (forcedStatus) {
      sim::Faults faults;
      faults.forcedStatus = forcedStatus;
      device_->SetFaults(faults);
    }
    dock_ = std::make_unique<dock::DockDevice>(std::make_shared<sim::SimBackend>(
        std::vector<std::shared_ptr<sim::VirtualDevice>>{device_}));
    const std::pair<std::uint16_t, dock::DeviceKind> kinds[] = {
        {dock::kProductLensDock, dock::DeviceKind::LensDock},
        {dock::kProductFlash, dock::DeviceKind::Flash},
        {dock::kProductMountConverter, dock::DeviceKind::MountConverter}};
    // The product ids are tried in order, and the first one found sets the kind. The break keeps a
    // later id from overwriting it.
    for (const auto& [pid, kind] : kinds) {
      bool r = false, w = false;
      if (dock_->FindDevice(pid, r, w)) {
        dock_->SetDeviceKind(kind);
        break;
      }
    }
    ASSERT_TRUE(dock_->IsReady());
    dock::DeviceIdentity id;
    ASSERT_TRUE(dock::ReadIdentity(*dock_, id).ok);
    state_.dock.dockRawVersion = id.dockRawVersion;
    state_.dock.dockId = id.dockId;
    state_.dock.dockFormatMarker = id.dockFormatMarker;
    state_.dock.dockVersionUnreadable = id.dockVersion == 0xFFFF00 ? 1 : 0;
    state_.dockMountCode = id.dockMountCode;
    state_.converterMountCode = id.converterMountCode;
    CLensUpdateInfoData& record = state_.currentDevice;
    record.Clear();
    if (id.attached) {
      record.rawVersion = id.attached->rawVersion;
      record.serialNumber = id.attached->serialNumber;
      record.productCodeText = id.attached->productCodeText;
      record.mountCode = id.attached->mountCode;
      record.formatMarker = id.attached->formatMarker;
      state_.session.converterAttached = id.attached->throughConverter;
      // Through a converter gives 1, a flash unit gives 2, and a product code beginning with 'C'
      // gives 3 (rfind('C', 0) == 0 tests the prefix); anything else gives 0. For example, "C12"
      // on a lens dock without a converter gives 3.
      record.deviceCategory = id.attached->throughConverter         ? 1
                              : id.deviceKind == dock::DeviceKind::Flash ? 2
                              : record.productCodeText.rfind('C', 0) == 0 ? 3
                                                                           : 0;
      // The version counts as unreadable exactly when the raw version equals the mask
      // GetVersionMask gives for this record.
      state_.session.lensVersionUnreadable = record.rawVersion == GetVersionMask(record);
    }
  }

  // Each call builds a new checker with program version "2.0.0" and shortens the delay of the
  // nothing-check to 50 ms.
  int Run(int kind) {
    UpdateChecker checker(state_, *dock_, ui_, LensDatabase(), "2.0.0");
    checker.SetNothingCheckDelayMs(50);
    return checker.Run(kind);
  }

  std::string LensDatabase() const { return dir_ / "LensDatabase"; }
  std::string LogText() const { return ReadFile(dir_ / "CBXLog.txt"); }

  test::TempDir dir_;
  std::unique_ptr<test::LoopbackServer> server_;
  AppState state_;
  ScriptedUi ui_;
  std::shared_ptr<sim::VirtualDevice> device_;
  std::unique_ptr<dock::DockDevice> dock_;
};

struct ShippedCase {
  const char* profile;
  int kind;
  int result;
};

// gtest uses this to print a parameter in failure messages.
void PrintTo(const ShippedCase& c, std::ostream* os) { *os << c.profile << " kind " << c.kind; }

class ShippedTreeTest : public UpdateCheckTest, public ::testing::WithParamInterface<ShippedCase> {};

TEST_P(ShippedTreeTest, GivesTheDocumentedResultWithoutErrors) {
  const ShippedCase& c = GetParam();
  Connect(c.profile);
  EXPECT_EQ(Run(c.kind), c.result);
  EXPECT_EQ(LogText(), "");
  EXPECT_TRUE(ui_.Asked().empty());
  // The server records whether any request arrived without credentials; this checks that none did.
  EXPECT_FALSE(server_->AuthorizationMissing()) << "every request carries the credentials";
  EXPECT_TRUE(state_.session.downloadEnabled);
}

INSTANTIATE_TEST_SUITE_P(
    Profiles, ShippedTreeTest,
    ::testing::Values(ShippedCase{"zoom-lens-dock", kCheckDock, kCheckNewest},
                      ShippedCase{"zoom-lens-dock", kCheckLens, kCheckNewer},
                      ShippedCase{"teleconverter-prime", kCheckLens, kCheckNotPermitted},
                      ShippedCase{"ml-mount-lens", kCheckLens, kCheckNewest},
                      ShippedCase{"ml-mount-lens", kCheckDock, kCheckNewest},
                      ShippedCase{"cine-lens", kCheckDock, kCheckNewer},
                      ShippedCase{"cine-lens", kCheckLens, kCheckDockTooOld},
                      ShippedCase{"mount-converter", kCheckAdapter, kCheckNewer},
                      ShippedCase{"mount-converter", kCheckConverterLens, kCheckNewer},
                      ShippedCase{"flash-unit", kCheckFlashDock, kCheckNewest},
                      ShippedCase{"flash-unit", kCheckFlash, kCheckNewer},
                      ShippedCase{"unreadable-version-dock", kCheckDock, kCheckNewer},
                      ShippedCase{"unreadable-version-dock", kCheckLens, kCheckDockTooOld},
                      ShippedCase{"recovery-lens", kCheckLens, kCheckNoInformation}),
    [](const auto& p) {
      // gtest accepts only letters, digits and underscores in parameter names. "zoom-lens-dock"
      // with kind k becomes "zoom_lens_dock_kind" followed by k.
      std::string name = std::string(p.param.profile) + "_kind" + std::to_string(p.param.kind);
      for (char& ch : name) {
        if (ch == '-') ch = '_';
      }
      return name;
    });

TEST_F(UpdateCheckTest, LensCheckMirrorsEverythingAndTheFirmwareLandsInItsVersionFolder) {
  Connect("zoom-lens-dock");
  ASSERT_EQ(Run(kCheckLens), kCheckNewer);
  const CLensUpdateInfoData& record = state_.currentDevice;
  const std::string product = LocalProductFolder(LensDatabase(), "4A1", "KV", "0123");
  EXPECT_EQ(record.productInfoPath, JoinPath(product, "1.02.ini"));
  // The firmware is mirrored into a folder named after its version, under the record's file name.
  EXPECT_EQ(record.fwLocalPath, JoinPath(LocalFirmwareFolder(LensDatabase(), "4A1", "KV", "0123", record.Fwversion),
                                         record.FWFileName));
  // The mirrored file must match the served file byte for byte.
  EXPECT_EQ(ReadFile(record.fwLocalPath),
            ReadFile(kSource + "/demo/server/4A1/KV/0123/" + record.Fwpath + "/" + record.FWFileName));
  EXPECT_TRUE(std::filesystem::exists(record.docLocalPath));
  EXPECT_GT(record.lensImageSize, 0);
  EXPECT_GT(record.focusFcImageSize, 0);
  EXPECT_GT(record.focusFlImageSize, 0);
  EXPECT_FALSE(record.btnAfSpeedText1.empty()) << "message texts were read";
  EXPECT_FALSE(record.productName.empty());
  // Nothing is left under a temporary name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LensDatabase())) {
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

TEST_F(UpdateCheckTest, MissingProductFileMeansNoInformationWithoutALogEntry) {
  Connect("zoom-lens-dock");
  // Without the version-specific product file the check finds no information, and this is not
  // treated as an error.
  server_->Remove("/4A1/KV/0123/1.02.ini");
  EXPECT_EQ(Run(kCheckLens), kCheckNoInformation);
  EXPECT_EQ(LogText(), "");
  EXPECT_TRUE(ui_.Asked().empty());
}

TEST_F(UpdateCheckTest, MissingPictureFailsTheCheckWithALogEntry) {
  Connect("zoom-lens-dock");
  // A missing picture is an error, unlike a missing product file; it fails the check and writes a
  // log entry.
  server_->Remove("/4A1/Image/lensImage.png");
  EXPECT_EQ(Run(kCheckLens), kCheckFailed);
  EXPECT_THAT(LogText(), HasSubstr("Func::LensFWUpdateCheckThread\nErrNo.410::Failed to Download:\""));
}

struct OversizedCase {
  const char* name;
  int kind;
  const char* path;       // as requested
  const char* localName;  // what it would be mirrored as
  std::uint64_t cap;
  // Serving with a Content-Length lets a file be refused before reading; a streamed body must be
  // counted while it is read.
  bool announced;  // with a Content-Length, or streamed without one
  int result;
  int reported;
};

void PrintTo(const OversizedCase& c, std::ostream* os) { *os << c.name; }

class OversizedFileTest : public UpdateCheckTest, public ::testing::WithParamInterface<OversizedCase> {};

// A file larger than its kind may be is refused without a retry prompt: an information file
// means no usable information, a picture a failed check; either is reported and leaves no file.
TEST_P(OversizedFileTest, IsRefusedWithAReportAndLeavesNoFile) {
  const OversizedCase& c = GetParam();
  Connect("zoom-lens-dock");
  // The body is one byte over the cap for its kind.
  std::string body(c.cap + 1, ';');
  if (c.announced) server_->Replace(c.path, body);
  else server_->Stream(c.path, std::move(body), 64 * 1024);
  EXPECT_EQ(Run(c.kind), c.result);
  EXPECT_THAT(LogText(), HasSubstr("ErrNo." + std::to_string(c.reported) + "::Data Out of Range:\"" +
                                   server_->BaseUrl() + (c.path + 1) + "\""));
  EXPECT_TRUE(ui_.Asked().empty());
  for (const auto& entry : std::filesystem::recursive_directory_iterator(LensDatabase())) {
    EXPECT_NE(entry.path().filename(), c.localName);
    EXPECT_NE(entry.path().extension(), ".part") << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, OversizedFileTest,
    ::testing::Values(OversizedCase{"ProductFile", kCheckLens, "/4A1/KV/0123/1.02.ini", "1.02.ini",
                                    kInformationMaxBytes, true, kCheckNoInformation, 438},
                      OversizedCase{"MessageFile", kCheckLens, "/4A1/Message/eng.ini", "eng.ini",
                                    kInformationMaxBytes, false, kCheckNoInformation, 438},
                      OversizedCase{"DockFile", kCheckDock, "/USBDock/KV/1.02.ini", "updateInfo.ini",
                                    kInformationMaxBytes, false, kCheckNoInformation, 338},
                      OversizedCase{"Picture", kCheckLens, "/4A1/Image/lensImage.png", "lensImage.png",
                                    kPictureMaxBytes, false, kCheckFailed, 438}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(UpdateCheckTest, RefusedConnectionAsksToRetryAndFailsWhenTheUserGivesUp) {
  Connect("zoom-lens-dock");
  const std::string base = server_->BaseUrl();
  // Nothing listens at the old address any more, so each download is refused while the virtual
  // dock keeps answering.
  server_.reset();  // nothing listens there any more; the virtual dock still answers
  // "Try again" once, then give up.
  class RetryOnce : public ScriptedUi {
   public:
    int AskMessage(int kind, const std::string& text) override {
      ScriptedUi::AskMessage(kind, text);
      // The first question returns acknowledged, which means try again; the second returns closed.
      // That gives exactly two retry questions.
      return ++questions_ == 1 ? kResultAcknowledged : kResultClosed;
    }
    int questions_ = 0;
  } ui;
  UpdateChecker checker(state_, *dock_, ui, LensDatabase(), "2.0.0");
  EXPECT_EQ(checker.Run(kCheckLens), kCheckFailed);
  EXPECT_EQ(ui.Asked(), (std::vector<int>{kMessageRetryDownload, kMessageRetryDownload}));
  EXPECT_FALSE(state_.session.downloadEnabled);
  EXPECT_THAT(LogText(), HasSubstr("Func::LensFWUpdateCheckThread\nErrNo.410::Failed to Download:\"" + base +
                                   "4A1/KV/0123/1.02.ini\""));
}

TEST_F(UpdateCheckTest, GivingUpOnAKnownDeviceOffersToCarryOnWithoutTheServer) {
  Connect("zoom-lens-dock");
  // Recording the device in the lens history makes it known, which is what brings the offer to
  // carry on without the server.
  state_.lensHistory.AddOrReplace(state_.currentDevice);
  server_.reset();
  ui_.Answer(kMessageKnownDeviceOffline, kResultAcknowledged);
  EXPECT_EQ(Run(kCheckLens), kCheckFailed);
  EXPECT_EQ(ui_.Asked(), (std::vector<int>{kMessageRetryDownload, kMessageKnownDeviceOffline}));
  // Accepting the offline offer hides the update-check window.
  EXPECT_TRUE(ui_.hidden_);
}

TEST_F(UpdateCheckTest, RetryStopsWhenTheDeviceIsGone) {
  Connect("zoom-lens-dock");
  server_.reset();
  class UnplugOnQuestion : public ScriptedUi {
   public:
    explicit UnplugOnQuestion(sim::VirtualDevice& device) : device_(device) {}
    int AskMessage(int kind, const std::string& text) override {
      // The unplug happens before the answer is given. Even with kResultYes, the retry stops after
      // this one question because the device is gone.
      device_.Unplug();  // the user pulls the cable while the question is shown
      ScriptedUi::AskMessage(kind, text);
      return kResultYes;
    }
    sim::VirtualDevice& device_;
  } ui(*device_);
  UpdateChecker checker(state_, *dock_, ui, LensDatabase(), "2.0.0");
  EXPECT_EQ(checker.Run(kCheckLens), kCheckFailed);
  EXPECT_EQ(ui.Asked().size(), 1u);
}

TEST_F(UpdateCheckTest, RecoveringFlashIsLookedUpByItsGenericFile) {
  Connect("flash-unit", std::uint8_t{0xCC});
  dock_->StartPolling();
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // The test waits up to 10 seconds for the poll to record the forced status, because the flash
  // lookup depends on it.
  while (dock_->lastStatus() != 0xCC && std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  dock_->StopPolling();
  // Removing the version-specific file forces the generic updateInfo.ini lookup that the test
  // checks for.
  server_->Remove("/F31/KV/0110/1.01.ini");
  EXPECT_EQ(Run(kCheckFlash), kCheckNewer);
  EXPECT_TRUE(state_.session.lensVersionUnreadable);
  EXPECT_THAT(server_->Requests(), Contains("/F31/KV/0110/updateInfo.ini"));
  EXPECT_EQ(LogText(), "");
}

TEST_F(UpdateCheckTest, MlMountLensNeedsNoFocusPictures) {
  Connect("ml-mount-lens");
  ASSERT_EQ(Run(kCheckLens), kCheckNewest);
  // For this lens no focus picture is requested, and the sizes stay 0.
  EXPECT_THAT(server_->Requests(), Not(Contains("/B15/Image/focusPosition_FC.png")));
  EXPECT_EQ(state_.currentDevice.focusFlImageSize, 0);
}

TEST_F(UpdateCheckTest, ServerValuesThatWouldLeaveTheMirrorAreRefused) {
  // Three values are tried: a relative escape, an absolute path and a bare "..". Each one replaces
  // the firmware file name in an otherwise valid product file.
  for (const char* bad : {"../../../escaped.bin", "/tmp/escaped.bin", ".."}) {
    Connect("zoom-lens-dock");
    std::string file = ReadFile(kSource + "/demo/server/4A1/KV/0123/1.02.ini");
    const auto at = file.find("FWFileName=");
    ASSERT_NE(at, std::string::npos);
    // The replacement runs from "FWFileName=" up to the newline but not including it, so the next
    // line is kept.
    file.replace(at, file.find('\n', at) - at, std::string("FWFileName=") + bad);
    server_->Replace("/4A1/KV/0123/1.02.ini", file);
    EXPECT_EQ(Run(kCheckLens), kCheckNoInformation) << bad;
    EXPECT_THAT(LogText(), HasSubstr(std::string("ErrNo.438::Data Out of Range:\"") + bad + "\""));
  }
  // Nothing was written outside the temporary folder's mirror.
  EXPECT_FALSE(std::filesystem::exists(dir_ / "escaped.bin"));
}

TEST_F(UpdateCheckTest, ProgramUpdateAndTheEmptyCheck) {
  Connect("empty-dock");
  UpdateChecker checker(state_, *dock_, ui_, LensDatabase(), "2.0.0");
  // Program version "2.0.0" finds an update on the server, "2.1.0" finds none, and once the
  // information file is removed there is none either.
  EXPECT_TRUE(checker.CheckProgramUpdate());
  UpdateChecker newer(state_, *dock_, ui_, LensDatabase(), "2.1.0");
  EXPECT_FALSE(newer.CheckProgramUpdate());
  server_->Remove("/Win/updateInfo.ini");
  EXPECT_FALSE(checker.CheckProgramUpdate());
  checker.SetNothingCheckDelayMs(10);
  // With a 10 ms delay the empty check fails without writing anything to the log.
  EXPECT_EQ(checker.Run(kCheckNothing), kCheckFailed);
  EXPECT_EQ(LogText(), "");
}

}  // namespace
}  // namespace cbx::update
