// The device home screens: how they write versions, and when their buttons are offered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "WindowFixture.h"
#include "ui/controls/CBasicButton.h"
#include "ui/screens/LensHomeScreen.h"
#include "ui/screens/HomeVersionText.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;

// One table row: which writer to call (mountHome picks MountHomeVersion, otherwise
// LensHomeVersion), the device's mount code, the version text as shown, and the text expected
// back.
struct VersionCase {
  bool mountHome;
  int mountCode;
  const char* shown;
  const char* written;
};

class HomeVersionTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(HomeVersionTest, WritesTheVersionForTheMount) {
  const VersionCase& c = GetParam();
  // Both writers take the same two arguments, so one expectation covers every row; only mountHome
  // chooses between them.
  EXPECT_EQ(c.mountHome ? MountHomeVersion(c.shown, c.mountCode) : LensHomeVersion(c.shown, c.mountCode), c.written);
}

// The same shown text gives different results by mount code and writer: "1.020" with 0x90 becomes
// "1.00" for a lens, and with 0x60 becomes "0.00" for the mount. The last two rows require an
// empty shown text to come back empty from either writer.
INSTANTIATE_TEST_SUITE_P(Mounts, HomeVersionTest,
                         ::testing::Values(VersionCase{false, 0xA0, "1020", "102.0"},
                                           VersionCase{false, 0x90, "1.020", "1.00"},
                                           VersionCase{false, 0x60, "1.02", "0.02"},
                                           VersionCase{false, 0x10, "1.02", "1.02"},
                                           VersionCase{true, 0x60, "1.020", "0.00"},
                                           VersionCase{true, 0x91, "1.020", "1.00"},
                                           VersionCase{false, 0x90, "", ""},
                                           VersionCase{true, 0x60, "", ""}));

class HomeScreensTest : public test::WindowTest {
 protected:
  // Screen 0 is taken to be the lens home; the cast is unchecked, so the id must stay bound to a
  // LensHomeScreen.
  LensHomeScreen* LensHome() const { return static_cast<LensHomeScreen*>(frame_->HomeView()->Screen(0)); }
  // A connected ml-mount lens whose files are all there.
  void ConnectMlMountLens(std::uint16_t writeCounter, int limit) {
    // Fills the connected device directly, with no demo device, so each call overwrites the
    // previous state and the tests can call it twice in a row.
    AppState& st = run_->State();
    st.currentDevice.serialNumber = "60213358";
    st.currentDevice.productCodeText = "B15";
    st.currentDevice.mountCode = 0x90;
    st.currentDevice.MFSensCtrl = 1;
    st.currentDevice.DataWriteNumLimit = static_cast<std::int16_t>(limit);
    st.currentDevice.fwLocalPath = "/fw.bin";
    st.currentDevice.MountName = "TL Mount";
    // The shown device is made a copy of the connected one; the history test relies on this and
    // changes only the shown serial afterwards.
    st.shownDevice = st.currentDevice;
    st.session.downloadEnabled = true;
    // The write counter lives in the model, not in the device record, so it is set separately.
    run_->Model().writeCounter = writeCounter;
  }
};

TEST_F(HomeScreensTest, MlMountLensIsCustomisedOnlyBelowItsWriteLimit) {
  // ~5 as a 16-bit value is 65530, far above the limit of 5, so this call tests the case where
  // customising is refused. With a counter of 0 and a limit of 1 it is offered.
  ConnectMlMountLens(static_cast<std::uint16_t>(~5), 5);
  // The first argument is the one the comment below calls whether an update is allowed; the
  // buttons are read right after the call returns.
  LensHome()->OnHomeMessage(true, true);
  EXPECT_TRUE(LensHome()->UpdateButton()->isEnabled());
  EXPECT_FALSE(LensHome()->SecondButton()->isEnabled());
  ConnectMlMountLens(0, 1);
  LensHome()->OnHomeMessage(true, true);
  EXPECT_TRUE(LensHome()->SecondButton()->isEnabled());
  // Update not allowed: both buttons off, whatever else holds.
  LensHome()->OnHomeMessage(false, true);
  EXPECT_FALSE(LensHome()->UpdateButton()->isEnabled());
  EXPECT_FALSE(LensHome()->SecondButton()->isEnabled());
}

TEST_F(HomeScreensTest, DevicePickedFromTheHistoryOffersNoButtons) {
  ConnectMlMountLens(0, 1);
  // Only the shown serial differs from the connected one, which is enough for the test to expect
  // both buttons to be off.
  run_->State().shownDevice.serialNumber = "99999999";
  LensHome()->OnHomeMessage(true, true);
  EXPECT_FALSE(LensHome()->UpdateButton()->isEnabled());
  EXPECT_FALSE(LensHome()->SecondButton()->isEnabled());
}

class FlashHomeTest : public test::WindowTest {
 protected:
  std::string Profile() const override { return "flash-unit"; }
};

TEST_F(FlashHomeTest, FlashUnitShowsItsHomeWithoutASecondButton) {
  StartMonitoring();
  // A flash unit is found more slowly than a lens, hence the longer wait for screen 10.
  ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 10; }, 15000));
  // Screen 10 is read as a plain DeviceHomeScreen, unlike the lens home.
  auto* home = static_cast<DeviceHomeScreen*>(frame_->HomeView()->Screen(10));
  ASSERT_TRUE(WaitUntil([&] { return home->InformationText().contains(QStringLiteral("S/N")); }));
  EXPECT_FALSE(home->SecondButton()->isVisible());
  // Newer flash firmware was offered (and declined): the button stays available.
  EXPECT_THAT(asked_, ::testing::Contains(301));
  EXPECT_TRUE(home->UpdateButton()->isEnabled());
}

}  // namespace
}  // namespace cbx::ui
