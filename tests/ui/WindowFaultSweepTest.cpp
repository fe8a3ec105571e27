// The real window and its dialogs against the demo's virtual devices, with the device pulled,
// gone silent or answering wrongly at sampled exchanges of every device operation a user
// starts from a screen. Each run must end with a message in sight; a device that went is
// handled as lost (start screen, dark lamp, connect thread looking); the window can close; no
// thread is left; and once the device is back it is found and identified again. The end of
// each sweep saves the histories and a new run loads them. CALIBRIX_SWEEP_FULL=1 visits every
// exchange instead of a sample.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QCloseEvent>
#include <QTest>
#include <iostream>

#include "WindowFixture.h"
#include "lens/CustomisationRules.h"
#include "lens/EmcTest.h"
#include "support/SilentSessionUi.h"
#include "sweep/SweepSupport.h"
#include "ui/CEmcTestDlg.h"
#include "ui/CMainDialogBar.h"
#include "ui/DockInformationDialog.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CSpinBase.h"
#include "ui/screens/AfFineAdjustmentScreen.h"
#include "ui/screens/AfFunctionButtonScreen.h"
#include "ui/screens/CustomisationMenuScreen.h"
#include "ui/screens/ManualOverrideScreen.h"
#include "ui/screens/DeviceHomeScreen.h"
#include "ui/screens/LensHomeScreen.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;
using Fault = sweep::Fault;

// A window sweep samples fewer points than the engine's: every run re-identifies the device.
constexpr std::size_t kWindowEdge = 3;
constexpr std::size_t kWindowSpread = 4;
// A silent device costs one read time-out per request; short here, as in the engine sweep.
constexpr int kSweepReadTimeoutMs = 300;
constexpr int kIdentifiedWithinMs = 20000;
constexpr int kSweepSettleMs = 10;

// The questions that start the operations do not count as their end.
bool IsMessage(int kind) {
  // kMessageQuestion: the offer of newer firmware for the USB device itself.
  return kind != kMessageLensPrecautions && kind != kMessageResetToDefaults && kind != kMessageOfferLensUpdate &&
         kind != kMessageFlashOffer && kind != kMessageFlashPrecautions && kind != kMessageConverterOffer &&
         kind != kMessageQuestion;
}

enum class WindowFault { Unplug, Silent, WrongCode };

const char* Name(WindowFault f) {
  switch (f) {
    case WindowFault::Unplug: return "unplugged";
    case WindowFault::Silent: return "gone silent";
    default: return "wrong code";
  }
}

// The device's faults from exchange k on: pulled, silent for good, or one wrong reply.
sim::Faults FaultAt(WindowFault fault, std::size_t k) {
  if (fault == WindowFault::Unplug) return sweep::FaultAt(Fault::Unplug, k);
  if (fault == WindowFault::WrongCode) return sweep::FaultAt(Fault::WrongCode, k);
  sim::Faults faults;
  faults.silentAfter = k;
  return faults;
}

class WindowFaultSweep;

// One device operation as a user starts it: `prepare` brings the window to the screen it
// starts from (with an edit where it writes), `start` is the click that talks to the device.
struct Operation {
  const char* name;
  std::function<void(WindowFaultSweep&)> prepare;
  std::function<void(WindowFaultSweep&)> start;
  // Puts the device back as it was before the run (a firmware update changes it for good).
  std::function<void(WindowFaultSweep&)> recover = {};
  // The demo device and the home screen it is identified on.
  const char* profile = "zoom-lens-dock";
  int home = lens::kScreenLensHome;
  // Whether identification ends with the lens's settings read (not for a lens the dock is too
  // old for).
  bool settingsRead = true;
  // Whether the operation ends with the USB device restarting.
  bool restarts = false;
};

void PrintTo(const Operation& op, std::ostream* os) { *os << op.name; }

class WindowFaultSweep : public test::WindowTest {
 public:
  // The operations below reach into the window and the demo.
  using WindowTest::answers_;
  using WindowTest::demo_;
  using WindowTest::frame_;
  using WindowTest::run_;
  using WindowTest::ui_;

  template <class Screen>
  Screen* At(int id) const {
    return static_cast<Screen*>(frame_->HomeView()->Screen(id));
  }
  int Current() const { return frame_->HomeView()->CurrentScreen(); }
  static void Click(CBasicButton* button) {
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isEnabled());
    button->click();
  }
  // The spin one step away from where it stands, always a change.
  static void Nudge(CSpinBase* spin) {
    const bool up = spin->Value() < 3;
    QTest::mouseClick(spin, Qt::LeftButton, {}, up ? QPoint(84, 10) : QPoint(9, 10));
  }
  void OpenMenuEntry(int control) {
    Click(At<LensHomeScreen>(lens::kScreenLensHome)->SecondButton());
    Click(At<CustomisationMenuScreen>(lens::kScreenCustomMenu)->Button(control));
  }

  // The device's home with what is attached identified (a lens with its settings read).
  bool Identified() const {
    const bool identified = home_ == lens::kScreenLensHome && settingsRead_
                                ? At<LensHomeScreen>(lens::kScreenLensHome)->SecondButton()->isEnabled()
                                : !run_->Controller().NoCurrentDevice();
    return Current() == home_ && identified && frame_->TopBar()->DockConnected() && !run_->State().session.sequenceActive &&
           QApplication::activeModalWidget() == nullptr;
  }
  // Whether the window would close now (nothing modal, no sequence, no edit kept).
  bool Closable() {
    answers_[kMessageDiscardChanges] = kResultYes;
    QCloseEvent close;
    QCoreApplication::sendEvent(frame_.get(), &close);
    answers_.erase(kMessageDiscardChanges);
    return close.isAccepted();
  }
  // Device loss as the controller handles it.
  bool HandledAsLost() const {
    return Current() == -1 && !frame_->TopBar()->DockConnected() && run_->Dock().IsConnecting();
  }

  std::optional<sim::AttachedProfile> shipped_;
  std::optional<sim::DeviceProfile> shippedDevice_;
  int home_ = lens::kScreenLensHome;
  bool settingsRead_ = true;
  bool awayAtRestart_ = false;
  bool DeviceUpdated() const { return demo_->Device().Profile().device.version != shippedDevice_->device.version; }
  // The questions and messages of the last run, until its operation ended.
  std::vector<int> askedInRun_;

  // One run of the operation with the faults set as it starts; the device is back and
  // identified afterwards. Returns the exchanges the device received.
  std::size_t RunOnce(const Operation& op, const std::optional<sim::Faults>& faults, WindowFault fault) {
    op.prepare(*this);
    sim::VirtualDevice& device = demo_->Device();
    asked_.clear();
    const std::size_t before = device.ReportsReceived();
    if (faults) device.SetFaults(*faults);
    op.start(*this);
    askedInRun_ = asked_;
    const std::size_t exchanges = device.ReportsReceived() - before;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(run_->State().session.sequenceActive);
    const sim::Faults left = device.GetFaults();
    // A point past what this run exchanged finds nothing to check.
    const bool fired = !left.disconnectAfter && !left.silentAfter && !left.replyFaultAfter;
    if (faults && fired) CheckEnd(op, fault);
    device.SetFaults({});
    if (!device.IsPlugged()) device.Plug();
    // A lens that stayed (a wrong reply inside a transfer) is left as the user would leave it.
    if (Current() != -1 && Closable()) frame_->HomeView()->ShowScreen(home_);
    if (op.recover) op.recover(*this);
    EXPECT_TRUE(WaitUntil([&] { return Identified(); }, kIdentifiedWithinMs)) << "not identified again";
    if (awayAtRestart_) {
      EXPECT_TRUE(std::any_of(asked_.begin(), asked_.end(), IsMessage))
          << "the end of the update was not told once the device was back: " << testing::PrintToString(asked_);
      awayAtRestart_ = false;
    }
    return exchanges;
  }

  // What every faulted run leaves: a message, and a lost device handled as lost.
  void CheckEnd(const Operation& op, WindowFault fault) {
    // A USB device that went as it restarted after its update: whether the update took is
    // known, and told, once it is back.
    awayAtRestart_ = op.restarts && (DeviceUpdated() || run_->State().session.restartPending);
    if (awayAtRestart_) return;
    EXPECT_TRUE(std::any_of(askedInRun_.begin(), askedInRun_.end(), IsMessage))
        << "the run ended without a message: " << testing::PrintToString(askedInRun_);
    const bool gone = fault != WindowFault::WrongCode;
    if (gone) {
      EXPECT_TRUE(WaitUntil([&] { return HandledAsLost(); }, 5000)) << "screen " << Current();
    } else if (!frame_->TopBar()->DockConnected()) {
      // A wrong reply to a status request counts as a loss; the device answers again.
      EXPECT_TRUE(WaitUntil([&] { return Current() == -1 || Identified(); }, 5000));
    }
    EXPECT_TRUE(Closable());
  }

  void Sweep(const Operation& op) {
    home_ = op.home;
    settingsRead_ = op.settingsRead;
    run_->Dock().SetReadTimeoutMs(kSweepReadTimeoutMs);
    // The flash unit's settle wait before each identification.
    run_->Checker().SetNothingCheckDelayMs(kSweepSettleMs);
    StartMonitoring();
    ASSERT_TRUE(WaitUntil([&] { return Identified(); }, kIdentifiedWithinMs)) << testing::PrintToString(asked_);
    shipped_ = demo_->Device().Attached();
    shippedDevice_ = demo_->Device().Profile();
    const int threads = cbx::test::Threads();
    const sweep::Stopwatch total;
    const std::size_t clean = RunOnce(op, std::nullopt, WindowFault::Unplug);
    ASSERT_GT(clean, 2u);
    std::size_t runs = 1;
    const std::vector<std::size_t> points = sweep::ExchangePoints(clean, kWindowEdge, kWindowSpread);
    for (const WindowFault fault : {WindowFault::Unplug, WindowFault::Silent, WindowFault::WrongCode}) {
      for (const std::size_t k : points) {
        SCOPED_TRACE(std::string(op.name) + ", " + Name(fault) + " at exchange " + std::to_string(k) + " of " +
                     std::to_string(clean));
        RunOnce(op, FaultAt(fault, k), fault);
        ++runs;
        if (HasFatalFailure()) return;
      }
    }
    EXPECT_TRUE(WaitUntil([&] { return cbx::test::Threads() == threads; }, 5000))
        << cbx::test::Threads() << " threads, " << threads << " before";
    CheckHistoriesSaveAndLoad();
    std::cout << "window sweep " << op.name << ": " << clean << " exchanges, " << points.size() << " points, " << runs
              << " runs, " << sweep::Ms(total.Elapsed()) << "\n";
  }

  // The run ends as the window's would; a new run on the same folder loads what it saved.
  void CheckHistoriesSaveAndLoad() {
    const std::size_t lenses = run_->State().lensHistory.Size();
    EXPECT_GT(lenses, 0u);
    run_->Finish();
    cbx::test::SilentSessionUi ui;
    QtEventSink events{nullptr};
    session::SessionRun again(demo_->Backend(), ui, events);
    ASSERT_EQ(again.Start(), session::SessionRun::StartResult::kStarted);
    EXPECT_EQ(again.State().lensHistory.Size(), lenses);
    EXPECT_TRUE(again.Lifecycle().IncompleteHistories().empty());
    again.Finish();
  }
};

class WindowFaultSweepTest : public WindowFaultSweep, public ::testing::WithParamInterface<Operation> {
 protected:
  std::string Profile() const override { return GetParam().profile; }
};

// Navigation and edits of each operation.
void OpenAfAndEdit(WindowFaultSweep& t) {
  t.OpenMenuEntry(1007);
  auto* af = t.At<AfFineAdjustmentScreen>(lens::kScreenAfFocus);
  QTest::mouseClick(af->Grid(1), Qt::LeftButton, {}, CAFAdjustGrid::HeaderCell(0).center());
  WindowFaultSweep::Nudge(af->Spin());
}
void OpenManualAndEdit(WindowFaultSweep& t) {
  t.OpenMenuEntry(1104);
  auto* manual = t.At<ManualOverrideScreen>(lens::kScreenManual);
  if (!manual->UseSelected()) WindowFaultSweep::Click(manual->Button(ManualOverrideScreen::kControlUse));
  WindowFaultSweep::Nudge(manual->Spin());
}
void OpenAfFunctionAndEdit(WindowFaultSweep& t) {
  t.OpenMenuEntry(1106);
  auto* function = t.At<AfFunctionButtonScreen>(lens::kScreenAfFunction);
  WindowFaultSweep::Click(function->Button(function->AfOnSelected() ? AfFunctionButtonScreen::kControlAfl : AfFunctionButtonScreen::kControlAfOn));
}
void OpenMenu(WindowFaultSweep& t) { WindowFaultSweep::Click(t.At<LensHomeScreen>(0)->SecondButton()); }

// The EMC test is cancelled once it has read the AF area and is writing it back, so that a
// clean run takes both transfers; a test that broke off starts again when the lens is back,
// and is cancelled the same way.
constexpr std::size_t kEmcCancelAfter = 200;
void StartEmc(WindowFaultSweep& t) {
  lens::EmcLoop::SetWaitMs(5);
  t.run_->State().config.emcTestEnabled = true;
  sim::VirtualDevice& device = t.demo_->Device();
  t.ui_.onEmcTestShown = [&device](CEmcTestDlg* dialog) {
    const std::size_t start = device.ReportsReceived();
    auto* watch = new QTimer(dialog);
    QObject::connect(watch, &QTimer::timeout, dialog, [&device, dialog, watch, start] {
      if (device.ReportsReceived() - start < kEmcCancelAfter && device.IsPlugged()) return;
      watch->stop();
      dialog->CancelButton()->click();
    });
    watch->start(2);
  };
  WindowFaultSweep::Click(t.At<CustomisationMenuScreen>(lens::kScreenCustomMenu)->Button(CustomisationMenuScreen::kControlEmc));
}

// Firmware updates from a home screen; after each run the lens or flash is taken off and
// mounted again as shipped.
void NothingToPrepare(WindowFaultSweep&) {}
void MountAsShipped(WindowFaultSweep& t) {
  sim::VirtualDevice& device = t.demo_->Device();
  device.Unmount();
  // The status poll must have seen the empty mount, or the mount that follows is no change.
  EXPECT_TRUE(WaitUntil([&] {
    return t.run_->Dock().lastStatus() == dock::kStatusNotFinished && t.Current() == -1 &&
           t.frame_->TopBar()->DockConnected() && !t.run_->State().session.sequenceActive &&
           QApplication::activeModalWidget() == nullptr;
  }, kIdentifiedWithinMs));
  device.Mount(*t.shipped_);
}
void UpdateLens(WindowFaultSweep& t) {
  t.answers_[kMessageOfferLensUpdate] = kResultYes;
  WindowFaultSweep::Click(t.At<LensHomeScreen>(lens::kScreenLensHome)->UpdateButton());
  t.answers_.erase(kMessageOfferLensUpdate);
}
void UpdateConverterLens(WindowFaultSweep& t) {
  t.answers_[kMessageConverterOffer] = kResultYes;
  t.answers_[kMessageLensPrecautions] = kResultContinue;
  WindowFaultSweep::Click(t.At<DeviceHomeScreen>(lens::kScreenMountHome)->UpdateButton());
  t.answers_.erase(kMessageConverterOffer);
  t.answers_.erase(kMessageLensPrecautions);
}
void UpdateFlash(WindowFaultSweep& t) {
  t.answers_[kMessageFlashOffer] = kResultYes;
  t.answers_[kMessageFlashPrecautions] = kResultContinue;
  WindowFaultSweep::Click(t.At<DeviceHomeScreen>(lens::kScreenFlashHome)->UpdateButton());
  t.answers_.erase(kMessageFlashOffer);
  t.answers_.erase(kMessageFlashPrecautions);
}

// The USB device's own firmware, checked from the dock-information dialog, which the user
// closes once the check is over (a lost device closes it by itself). An update restarts the
// device; once it is back it is put back as shipped.
void UpdateUsbDevice(WindowFaultSweep& t) {
  t.answers_[kMessageQuestion] = kResultYes;
  QTimer::singleShot(0, [] {
    QPointer<DockInformationDialog> dialog = qobject_cast<DockInformationDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(dialog, nullptr);
    WindowFaultSweep::Click(dialog->CheckButton());
    if (dialog) dialog->accept();
  });
  t.frame_->RefreshMenu();
  ASSERT_TRUE(t.frame_->DockInformationAction()->isEnabled());
  t.frame_->DockInformationAction()->trigger();
  t.answers_.erase(kMessageQuestion);
}
void DeviceAsShipped(WindowFaultSweep& t) {
  sim::VirtualDevice& device = t.demo_->Device();
  // The restart after an update ends with its message; then the old firmware comes back. A
  // device whose reading failed is forgotten until it is plugged in again, as its message asks.
  EXPECT_TRUE(WaitUntil([&] { return t.Identified(); }, kIdentifiedWithinMs));
  t.frame_->RefreshMenu();
  if (!t.DeviceUpdated() && t.frame_->DockInformationAction()->isEnabled()) return;
  device.Unplug();
  EXPECT_TRUE(WaitUntil([&] { return t.HandledAsLost(); }, kIdentifiedWithinMs));
  device.Swap(*t.shippedDevice_);
}

const Operation kOperations[] = {
    {.name = "AF fine adjustment write",
     .prepare = OpenAfAndEdit,
     .start = [](WindowFaultSweep& t) { WindowFaultSweep::Click(t.At<AfFineAdjustmentScreen>(lens::kScreenAfFocus)->Button(AfFineAdjustmentScreen::kControlWrite)); }},
    {.name = "manual override write",
     .prepare = OpenManualAndEdit,
     .start = [](WindowFaultSweep& t) { WindowFaultSweep::Click(t.At<ManualOverrideScreen>(lens::kScreenManual)->Button(ManualOverrideScreen::kControlWrite)); }},
    {.name = "AF function button write",
     .prepare = OpenAfFunctionAndEdit,
     .start = [](WindowFaultSweep& t) {
       WindowFaultSweep::Click(t.At<AfFunctionButtonScreen>(lens::kScreenAfFunction)->Button(AfFunctionButtonScreen::kControlWrite));
     }},
    {.name = "reset of every setting",
     .prepare = OpenMenu,
     .start = [](WindowFaultSweep& t) { WindowFaultSweep::Click(t.At<CustomisationMenuScreen>(lens::kScreenCustomMenu)->Button(CustomisationMenuScreen::kControlReset)); }},
    {.name = "EMC test", .prepare = OpenMenu, .start = StartEmc},
    {.name = "lens firmware update", .prepare = NothingToPrepare, .start = UpdateLens, .recover = MountAsShipped},
    {.name = "update check of a lens through the mount converter",
     .prepare = NothingToPrepare,
     .start = UpdateConverterLens,
     .recover = MountAsShipped,
     .profile = "mount-converter",
     .home = lens::kScreenMountHome},
    {.name = "lens dock firmware update",
     .prepare = NothingToPrepare,
     .start = UpdateUsbDevice,
     .recover = DeviceAsShipped,
     .profile = "cine-lens",
     .settingsRead = false,
     .restarts = true},
    {.name = "flash firmware update",
     .prepare = NothingToPrepare,
     .start = UpdateFlash,
     .recover = MountAsShipped,
     .profile = "flash-unit",
     .home = lens::kScreenFlashHome},
};

TEST_P(WindowFaultSweepTest, EveryFaultEndsWithAMessageAndTheDeviceFoundAgain) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  answers_[kMessageResetToDefaults] = kResultYes;
  Sweep(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Operations, WindowFaultSweepTest, ::testing::ValuesIn(kOperations), [](const auto& test) {
  std::string name;
  for (const char c : std::string(test.param.name)) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name;
});

// The reported case: the cable pulled during an AF write leaves the window at the start,
// dark, closable, and finds the lens again when it is back.
TEST_F(WindowFaultSweep, PulledDuringAnAfWriteTheWindowReturnsToTheStart) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return Identified(); }, kIdentifiedWithinMs));
  RunOnce(kOperations[0], sweep::FaultAt(Fault::Unplug, 20), WindowFault::Unplug);
  EXPECT_THAT(askedInRun_, ::testing::ElementsAre(kMessageLensPrecautions, kMessageInformation));
}

}  // namespace
}  // namespace cbx::ui

namespace cbx::ui {
namespace {

// The reported case: a device gone silent when the write starts. The user sees the program
// wait (the wait box, not a frozen question), then that the write failed, and the window is
// back at the start.
TEST_F(WindowFaultSweep, SilentAtAnAfFunctionWriteShowsTheWaitThenTheFailure) {
  answers_[kMessageLensPrecautions] = kResultContinue;
  StartMonitoring();
  ASSERT_TRUE(WaitUntil([&] { return Identified(); }, kIdentifiedWithinMs));
  shipped_ = demo_->Device().Attached();
  bool waitShown = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    waitShown = waitShown || qobject_cast<CDeviceWaitDialog*>(QApplication::activeModalWidget()) != nullptr;
  });
  probe.start(20);
  sim::Faults silent;
  silent.reply = sim::ReplyFault::Silent;
  RunOnce(kOperations[2], silent, WindowFault::Silent);
  EXPECT_TRUE(waitShown);
  EXPECT_THAT(askedInRun_, ::testing::ElementsAre(kMessageLensPrecautions, kMessageInformation));
}

}  // namespace
}  // namespace cbx::ui
