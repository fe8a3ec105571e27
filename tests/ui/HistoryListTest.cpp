// The history list of the real window: separator rows between categories, the display path
// and the delete button.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>

#include <QImage>
#include <filesystem>

#include "WindowFixture.h"
#include "records/HistoryFiles.h"
#include "support/HistoryFolders.h"
#include "ui/screens/DeviceHomeScreen.h"
#include "ui/CLensHistoryView.h"
#include "ui/CMainDialogBar.h"
#include "ui/controls/CLHScrollBarBase.h"

namespace cbx::ui {
namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using test::WaitUntil;

class HistoryListTest : public test::WindowTest {
 protected:
  // Devices met on earlier runs: two lenses and a flash unit, none of them connected.
  void SeedHistory() {
    const std::tuple<const char*, const char*, int> devices[] = {
        {"ORVANE 24-70mm F2.8 Zoom", "11111111", 0}, {"ORVANE 85mm F1.4 Prime", "22222222", 0},
        {"ORVANE FL-60 Flash", "33333333", 2}};
    for (const auto& [name, serial, category] : devices) {
      update::CLensUpdateInfoData record;
      record.productName = name;
      record.serialNumber = serial;
      record.productCodeText = category == 2 ? "F31" : "4A1";
      record.deviceCategory = category;
      record.MountName = "KV Mount";
      run_->State().lensHistory.AddOrReplace(record);
    }
    List()->Fill();
  }
  CLensHistoryView* List() const { return frame_->HistoryView(); }
  // A click on the list itself, inside the view.
  void ClickAt(const QPoint& p) {
    QTest::mouseMove(List()->List(), p);
    QTest::mouseClick(List()->List(), Qt::LeftButton, {}, p);
  }
};

TEST_F(HistoryListTest, SeparatesCategoriesAndShowsAPickedDevice) {
  SeedHistory();
  ASSERT_EQ(List()->RowCount(), 4);
  EXPECT_TRUE(List()->IsSeparator(2));
  EXPECT_EQ(List()->RecordIndexOf(3), 2);
  EXPECT_FALSE(List()->ScrollBarActive());

  // A click on the separator does nothing; one on the flash shows its home.
  ClickAt(List()->RowRect(2).center());
  EXPECT_EQ(frame_->HomeView()->CurrentScreen(), -1);
  ClickAt(List()->RowRect(3).center() - QPoint(40, 0));
  EXPECT_EQ(frame_->HomeView()->CurrentScreen(), 10);
  EXPECT_EQ(run_->State().shownDevice.serialNumber, "33333333");
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("ORVANE FL-60 Flash"));
  EXPECT_EQ(List()->DisplayedRow(), 3);
  Screenshot("history-list");
}

TEST_F(HistoryListTest, DeletingTheShownDeviceReturnsToTheStartScreen) {
  SeedHistory();
  ClickAt(List()->RowRect(3).center() - QPoint(40, 0));
  ASSERT_EQ(frame_->HomeView()->CurrentScreen(), 10);
  // Declined first: nothing changes.
  ClickAt(List()->DeleteButtonRect(3).center());
  EXPECT_EQ(List()->RowCount(), 4);
  answers_[kMessageDeleteFromHistory] = kResultYes;
  ClickAt(List()->DeleteButtonRect(3).center());
  EXPECT_THAT(asked_, ::testing::ElementsAre(16, 16));
  // The flash and the separator before it are gone; the title and the screen are reset.
  EXPECT_EQ(List()->RowCount(), 2);
  EXPECT_EQ(run_->State().lensHistory.Size(), 2);
  EXPECT_EQ(frame_->HomeView()->CurrentScreen(), -1);
  EXPECT_EQ(frame_->TopBar()->Title(), QStringLiteral("No device connected"));
  EXPECT_EQ(List()->DisplayedRow(), -1);
}

// Two lenses of one model are told apart: each row's tooltip gives serial number, mount and
// firmware version, and the delete question names the device it deletes.
TEST_F(HistoryListTest, LensesOfOneModelAreToldApartByTooltipAndDeleteQuestion) {
  for (const char* serial : {"12345678", "12345679"}) {
    update::CLensUpdateInfoData record;
    record.productName = "ORVANE 24-70mm F2.8 Zoom";
    record.serialNumber = serial;
    record.productCodeText = "4A1";
    record.MountName = "KV Mount";
    record.DisplayVer = "1.02";
    run_->State().lensHistory.AddOrReplace(record);
  }
  List()->Fill();
  const auto toolTipOf = [&](int row) {
    const QPoint at = List()->RowRect(row).center() - QPoint(40, 0);
    QHelpEvent help(QEvent::ToolTip, at, List()->List()->mapToGlobal(at));
    QApplication::sendEvent(List()->List(), &help);
    return QToolTip::text().toStdString();
  };
  EXPECT_THAT(toolTipOf(0), AllOf(HasSubstr("S/N 12345678"), HasSubstr("KV Mount"), HasSubstr("1.02")));
  EXPECT_THAT(toolTipOf(1), HasSubstr("S/N 12345679"));

  QStringList questions;
  const auto answer = ui_.onMessageShown;
  ui_.onMessageShown = [&, answer](CMessageDlg* dialog) {
    questions << dialog->MessageText();
    answer(dialog);
  };
  ClickAt(List()->DeleteButtonRect(0).center());
  ASSERT_EQ(questions.size(), 1);
  EXPECT_EQ(questions[0], QStringLiteral("Delete ORVANE 24-70mm F2.8 Zoom, S/N 12345678, from the history?"));
  EXPECT_EQ(List()->RowCount(), 2);
}

// The keyboard walks the list as clicks do: Down and Up display the next device (separators
// are passed over), Delete asks before it deletes the displayed one.
TEST_F(HistoryListTest, ArrowsDisplayTheNextDeviceAndDeleteAsks) {
  SeedHistory();
  QWidget* list = List()->List();
  const auto press = [&](Qt::Key key) { QTest::keyClick(list, key); };
  press(Qt::Key_Down);
  EXPECT_EQ(List()->DisplayedRow(), 0);
  press(Qt::Key_Down);
  press(Qt::Key_Down);
  EXPECT_EQ(List()->DisplayedRow(), 3);
  EXPECT_EQ(frame_->HomeView()->CurrentScreen(), 10);
  press(Qt::Key_Up);
  EXPECT_EQ(List()->DisplayedRow(), 1);
  EXPECT_EQ(run_->State().shownDevice.serialNumber, "22222222");
  answers_[kMessageDeleteFromHistory] = kResultYes;
  press(Qt::Key_Delete);
  EXPECT_THAT(asked_, ::testing::ElementsAre(16));
  EXPECT_EQ(run_->State().lensHistory.Size(), 2);
  for (const auto& record : run_->State().lensHistory.Records()) EXPECT_NE(record.serialNumber, "22222222");
  EXPECT_TRUE(list->focusPolicy() & Qt::TabFocus);
}

TEST_F(HistoryListTest, ConnectedDeviceIsMarkedAndOffersNoDelete) {
  SeedHistory();
  StartMonitoring();
  // The connected zoom lens joins the history (its serial is new) and is marked.
  ASSERT_TRUE(WaitUntil([&] { return List()->ConnectedRow() >= 0; }));
  EXPECT_EQ(List()->RowCount(), 5);
  const int connected = List()->ConnectedRow();
  EXPECT_EQ(run_->State().lensHistory.GetAt(List()->RecordIndexOf(connected)).serialNumber, "12345678");
  asked_.clear();
  ClickAt(List()->DeleteButtonRect(connected).center());
  EXPECT_TRUE(asked_.empty());
  EXPECT_EQ(List()->RowCount(), 5);
}

TEST_F(HistoryListTest, ScrollBarTurnsActiveWhenTheRowsNoLongerFit) {
  EXPECT_FALSE(List()->ScrollBar()->isVisibleTo(List()));
  EXPECT_EQ(List()->ListWidth(), 260);
  SeedHistory();
  EXPECT_TRUE(List()->ScrollBar()->isVisibleTo(List()));
  EXPECT_FALSE(List()->ScrollBar()->Active());
  EXPECT_EQ(List()->ListWidth(), 241);
  for (int i = 0; i < 25; ++i) {
    update::CLensUpdateInfoData record;
    record.productName = "Lens " + std::to_string(i);
    record.serialNumber = std::to_string(50000000 + i);
    record.productCodeText = "4A1";
    run_->State().lensHistory.AddOrReplace(record);
  }
  List()->Fill();
  ASSERT_TRUE(List()->ScrollBar()->Active());
  // The down arrow scrolls one row; dragging the thumb moves by whole rows.
  CLHScrollBarBase* bar = List()->ScrollBar();
  const QPoint down(9, bar->height() - 9);
  QTest::mousePress(bar, Qt::LeftButton, {}, down);
  QTest::mouseRelease(bar, Qt::LeftButton, {}, down);
  EXPECT_EQ(List()->FirstRow(), 1);
  const QPoint thumb = bar->ThumbRect().center();
  QTest::mousePress(bar, Qt::LeftButton, {}, thumb);
  QTest::mouseMove(bar, thumb + QPoint(0, 400));
  QTest::mouseRelease(bar, Qt::LeftButton, {}, thumb + QPoint(0, 400));
  EXPECT_EQ(List()->FirstRow(), List()->RowCount() - 450 / CLensHistoryView::kRowHeight);
}

// A history met on earlier runs, in its file: the start leaves its pictures there, and the
// device picked from the list shows its picture all the same.
class StoredHistoryListTest : public HistoryListTest {
 protected:
  void SetUp() override {
    const records::HistoryLocations where = cbx::test::HistoryFoldersBelow(dir_.path() / "share");
    update::LensHistory earlier;
    for (const char* serial : {"11111111", "22222222"}) {
      update::CLensUpdateInfoData record;
      record.productName = std::string("ORVANE FL-60 Flash ") + serial;
      record.serialNumber = serial;
      record.productCodeText = "F31";
      record.deviceCategory = 2;
      record.MountName = "KV Mount";
      record.lensImagePath = where.lensDatabase + "/F31/" + serial + "/FlashImage.png";
      std::filesystem::create_directories(std::filesystem::path(record.lensImagePath).parent_path());
      QImage picture(24, 16, QImage::Format_RGB32);
      picture.fill(Qt::darkCyan);
      ASSERT_TRUE(picture.save(QString::fromStdString(record.lensImagePath)));
      record.lensImageSize = static_cast<int>(std::filesystem::file_size(record.lensImagePath));
      earlier.AddOrReplace(record);
    }
    ASSERT_TRUE(records::SaveLensUpdateInfoData(earlier, where));
    std::filesystem::remove_all(where.lensDatabase);
    pictureOfSecond_ = earlier.GetAt(1).lensImagePath;
    HistoryListTest::SetUp();
  }
  std::string pictureOfSecond_;
};

TEST_F(StoredHistoryListTest, APickedDeviceShowsItsPictureFromTheHistoryFile) {
  ASSERT_EQ(run_->State().lensHistory.Size(), 2);
  EXPECT_FALSE(std::filesystem::exists(pictureOfSecond_)) << "the start wrote no picture";
  List()->Fill();
  ASSERT_EQ(List()->RowCount(), 2);
  ClickAt(List()->RowRect(1).center() - QPoint(40, 0));
  ASSERT_EQ(frame_->HomeView()->CurrentScreen(), 10);
  EXPECT_EQ(run_->State().shownDevice.serialNumber, "22222222");
  EXPECT_TRUE(std::filesystem::exists(pictureOfSecond_));
  const auto* home = dynamic_cast<const DeviceHomeScreen*>(frame_->HomeView()->Screen(10));
  ASSERT_NE(home, nullptr);
  EXPECT_TRUE(home->HasPicture());
}

}  // namespace
}  // namespace cbx::ui
