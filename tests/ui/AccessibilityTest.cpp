// The window as assistive technology sees it: every custom control has its role and a name,
// and the number controls announce their values.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QTest>
#include <algorithm>
#include <vector>

#include "WindowFixture.h"
#include "ui/controls/AccessibleControls.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CFlmtSliderNeo.h"
#include "ui/controls/CListCtrlBase.h"
#include "ui/controls/CSpinBase.h"
#include "ui/controls/CStaticBase.h"
#include "ui/controls/CTrackBarBase.h"
#include "ui/screens/AfFineAdjustmentScreen.h"
#include "ui/screens/LensHomeScreen.h"

namespace cbx::ui {
namespace {

using test::WaitUntil;


class AccessibilityTest : public test::WindowTest {
 protected:
  void ConnectLens() {
    StartMonitoring();
    auto* home = static_cast<LensHomeScreen*>(frame_->HomeView()->Screen(0));
    ASSERT_TRUE(WaitUntil([&] { return frame_->HomeView()->CurrentScreen() == 0 && home->SecondButton()->isEnabled(); }, 20000));
  }
  // Every control of this class on every screen: its role, and a name unless it is a text
  // that is empty now.
  template <class Control>
  void ExpectRoleAndName(QAccessible::Role role, bool nameFromText = false) {
    const auto controls = frame_->findChildren<Control*>();
    ASSERT_FALSE(controls.isEmpty());
    for (Control* control : controls) {
      QAccessibleInterface* face = QAccessible::queryAccessibleInterface(control);
      ASSERT_NE(face, nullptr);
      EXPECT_EQ(face->role(), role) << control->metaObject()->className();
      if (nameFromText) continue;
      EXPECT_FALSE(face->text(QAccessible::Name).isEmpty())
          << control->metaObject()->className() << " in " << control->parent()->metaObject()->className();
    }
  }
};

TEST_F(AccessibilityTest, EveryControlHasItsRoleAndAName) {
  ConnectLens();
  ExpectRoleAndName<CBasicButton>(QAccessible::PushButton);
  ExpectRoleAndName<CSpinBase>(QAccessible::SpinBox);
  ExpectRoleAndName<CTrackBarBase>(QAccessible::Slider);
  ExpectRoleAndName<CFlmtSliderNeo>(QAccessible::Slider);
  ExpectRoleAndName<CAFAdjustGrid>(QAccessible::Table);
  ExpectRoleAndName<CListCtrlBase>(QAccessible::List);
  ExpectRoleAndName<CStaticBase>(QAccessible::StaticText, true);
  // A text says what it shows.
  auto* start = frame_->HomeView()->Screen(-1)->findChild<CStaticBase*>();
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(start)->text(QAccessible::Name), start->Text());
}

TEST_F(AccessibilityTest, NumberControlsTellAndAnnounceTheirValues) {
  std::vector<std::pair<QObject*, int>> heard;
  SetValueAnnouncementListener([&](QAccessibleValueChangeEvent& event) {
    EXPECT_EQ(event.type(), QAccessible::ValueChanged);
    heard.emplace_back(event.object(), event.value().toInt());
  });
  ConnectLens();
  const auto was = [&](QObject* control, int value) {
    return std::find(heard.begin(), heard.end(), std::make_pair(control, value)) != heard.end();
  };
  auto* spin = frame_->HomeView()->Screen(8)->findChild<CSpinBase*>();
  auto* slider = frame_->HomeView()->Screen(2)->findChild<CTrackBarBase*>();
  ASSERT_NE(spin, nullptr);
  ASSERT_NE(slider, nullptr);
  spin->SetValue(spin->Minimum() + 2);
  slider->SetPosition(slider->Minimum() + 1);
  // An AF cell: the row names its focal length and the chosen cell's zone, and a new value
  // of the cell is announced by its row.
  frame_->HomeView()->ShowScreen(2);
  auto* af = static_cast<AfFineAdjustmentScreen*>(frame_->HomeView()->Screen(2));
  CAFAdjustGrid* row = af->Grid(1);
  QTest::keyClick(row, Qt::Key_Right);
  QTest::keyClick(row, Qt::Key_Right);
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->text(QAccessible::Name),
            QString::fromStdString(row->State().label) + QStringLiteral(", Zone 2"));
  const int cell = row->SelectedValue();
  QTest::keyClick(af->Spin(), Qt::Key_Up);
  SetValueAnnouncementListener({});
  EXPECT_TRUE(was(row, cell + 1));
  EXPECT_EQ(QAccessible::queryAccessibleInterface(row)->valueInterface()->currentValue().toInt(), cell + 1);
  EXPECT_TRUE(was(spin, spin->Minimum() + 2));
  EXPECT_TRUE(was(slider, slider->Minimum() + 1));
  QAccessibleValueInterface* value = QAccessible::queryAccessibleInterface(spin)->valueInterface();
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->currentValue().toInt(), spin->Value());
  EXPECT_EQ(value->maximumValue().toInt(), spin->Maximum());
}

}  // namespace
}  // namespace cbx::ui
