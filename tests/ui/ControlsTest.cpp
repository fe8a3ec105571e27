// The control kit's button: its pictures by state, its label and its styles.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QMenuBar>
#include <QPainter>
#include <QTest>

#include "ui/Theme.h"
#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CFlmtSliderNeo.h"
#include "ui/controls/Mnemonics.h"
#include "ui/controls/CProgressBarBase.h"
#include "ui/controls/CSpinBase.h"
#include "ui/controls/CTrackBarBase.h"
#include "UiTestSupport.h"

#include <QSignalSpy>

namespace cbx::ui {
namespace {

// Builds a label with a fixed font family and size, so the pixel and wrapping checks below measure
// the same text widths on every run.
TextItem Label(const char* text) {
  TextItem item;
  item.text = QString::fromUtf8(text);
  item.font = QFont(QStringLiteral("DejaVu Sans"), 10);
  return item;
}

// The first column from the left that holds a drawn pixel, or -1.
int FirstInkColumn(const QImage& image) {
  // Scans column by column, top to bottom within each, so the first column holding any
  // non-transparent pixel wins; a fully transparent image gives -1.
  for (int x = 0; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y)
      if (qAlpha(image.pixel(x, y)) > 0) return x;
  return -1;
}

TEST(TextItem, SingleLineTooWideForItsPlaceIsDrawnFromTheLeft) {
  // Each text is drawn into a fresh 120 by 20 image cleared to transparent, so any pixel with
  // alpha above zero is ink from this label alone.
  const auto render = [](const char* text) {
    QImage image(120, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    DrawTextItem(p, image.rect(), Label(text), 37);
    return image;
  };
  // The short label starts beyond column 40, while the long one, wider than the 120 pixels, must
  // start within the first 4 columns.
  EXPECT_GT(FirstInkColumn(render("OK")), 40);
  EXPECT_LT(FirstInkColumn(render("A label far too wide for its little place")), 4);
}

TEST(BasicButton, StylesGiveTheirSizesAndEveryPictureExists) {
  // Indexed by style number 0 to 5; styles 3, 4 and 5 share the tall 199 by 64 size.
  const QSize sizes[] = {{165, 28}, {145, 28}, {315, 28}, {199, 64}, {199, 64}, {199, 64}};
  for (int style = 0; style <= 5; ++style) {
    const CBasicButton button(style, Label("OK"), 37, nullptr);
    EXPECT_EQ(button.size(), sizes[style]) << style;
  }
  // Each listed id must load to a non-null picture; the id goes into the failure message so a
  // missing one is named.
  for (const int id : {434, 435, 436, 437, 439, 440, 441, 442, 443, 444, 445, 446, 447, 449, 450, 451, 452, 453,
                       454, 455, 456, 457, 458, 459, 460, 461, 462, 463, 464, 465, 466, 467, 468, 469, 473, 474}) {
    EXPECT_FALSE(Png(id).isNull()) << id;
  }
  // Two pictures are checked for size too: one 28 high like the short styles, one 64 high like the
  // tall ones.
  EXPECT_EQ(Png(459).size(), QSize(10, 28));
  EXPECT_EQ(Png(449).size(), QSize(30, 64));
}

TEST(BasicButton, TallButtonWrapsALabelTooWideForOneLine) {
  // "Update" fits on one line, so the button keeps the format 37 it was given; the long label
  // switches to 17 and its rectangle starts 4 pixels from the left.
  const CBasicButton narrow(3, Label("Update"), 37, nullptr);
  EXPECT_EQ(narrow.LabelFormat(), 37u);
  const CBasicButton wide(3, Label("Check the firmware of the mounted lens for updates now"), 37, nullptr);
  EXPECT_EQ(wide.LabelFormat(), 17u);
  EXPECT_EQ(wide.LabelRect().left(), 4);
}

TEST(BasicButton, DisabledLooksNormalWithAGreyLabelAndAClickShowsThePressedPicture) {
  CBasicButton button(1, Label("OK"), 37, nullptr);
  // A disabled button keeps the normal picture; only its label turns to the grey checked next.
  button.setEnabled(false);
  EXPECT_EQ(button.CurrentLook(), CBasicButton::Look::kNormal);
  EXPECT_EQ(button.LabelColor(), FromBgr(0x737373));
  button.setEnabled(true);
  button.show();
  CBasicButton::Look duringClick = CBasicButton::Look::kNormal;
  // The look is caught inside the clicked handler, because once mouseClick returns the button is
  // back to normal; this shows the pressed picture is up while the click is delivered.
  QObject::connect(&button, &CBasicButton::clicked, [&] { duringClick = button.CurrentLook(); });
  QTest::mouseClick(&button, Qt::LeftButton);
  EXPECT_EQ(duringClick, CBasicButton::Look::kPressed);
  EXPECT_EQ(button.CurrentLook(), CBasicButton::Look::kNormal);
}

TEST(ProgressBar, FillFollowsThePositionInsideItsRange) {
  CProgressBarBase bar(nullptr);
  // With range 0..200 the full fill is 370 pixels, so position 100 fills 185; SetPosition returns
  // the position it replaces, 0 here.
  bar.SetRange(0, 200);
  EXPECT_EQ(bar.FilledWidth(), 0);
  EXPECT_EQ(bar.SetPosition(100), 0);
  EXPECT_EQ(bar.FilledWidth(), 185);
  // Beyond the maximum: a full bar, and the previous position comes back.
  EXPECT_EQ(bar.SetPosition(999), 100);
  EXPECT_EQ(bar.Position(), 200);
  EXPECT_EQ(bar.FilledWidth(), 370);
}

TEST(TrackBar, LabelScalesThePositionAndADoublePressIsIgnored) {
  CTrackBarBase slider(nullptr);
  // The label shows the position divided by ten: 5 reads "0.5".
  slider.SetPosition(5);
  EXPECT_EQ(slider.LabelText(), QStringLiteral("0.5"));
  slider.show();
  QSignalSpy changed(&slider, &CTrackBarBase::TrackChanged);
  // A point 5 pixels inside the track's right end, 20 down, inside the track row.
  const QPoint right(slider.TrackRect().right() - 5, 20);
  QTest::mousePress(&slider, Qt::LeftButton, {}, right);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, right);
  ASSERT_EQ(changed.count(), 1);
  const int after = slider.Position();
  EXPECT_GT(after, 5);
  // Again at once: taken for a double press, nothing moves and nothing is told.
  QTest::mousePress(&slider, Qt::LeftButton, {}, QPoint(slider.TrackRect().left() + 5, 20));
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, QPoint(slider.TrackRect().left() + 5, 20));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(slider.Position(), after);
}

// The keyboard does what the mouse does: the arrows step the spin control, the slider and
// the selected AF cell, Home and End send the slider to its ends; each step is told.
TEST(Controls, ArrowKeysStepTheSpinControlTheSliderAndTheAfCell) {
  CSpinBase spin(nullptr);
  spin.SetRange(-20, 20);
  spin.SetValue(0);
  QSignalSpy spun(&spin, &CSpinBase::SpinChanged);
  // Up and Right each add one, Down takes one: 0 + 1 + 1 - 1 = 1, and all three keys emit.
  for (const Qt::Key key : {Qt::Key_Up, Qt::Key_Right, Qt::Key_Down}) QTest::keyClick(&spin, key);
  EXPECT_EQ(spin.Value(), 1);
  EXPECT_EQ(spun.count(), 3);

  CTrackBarBase slider(nullptr);
  QSignalSpy moved(&slider, &CTrackBarBase::TrackChanged);
  // From 0, Right, Right, Left gives 1; End and Home add two more changes, five in all.
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left}) QTest::keyClick(&slider, key);
  EXPECT_EQ(slider.Position(), 1);
  QTest::keyClick(&slider, Qt::Key_End);
  EXPECT_EQ(slider.Position(), slider.Maximum());
  QTest::keyClick(&slider, Qt::Key_Home);
  EXPECT_EQ(slider.Position(), slider.Minimum());
  EXPECT_EQ(moved.count(), 5);

  lens::AfGridState state;
  CAFAdjustGrid grid(state, 0, nullptr);
  QSignalSpy selected(&grid, &CAFAdjustGrid::GridSelected);
  // Two steps right and two back end on cell 0, and each of the four keys emits GridSelected.
  for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left}) QTest::keyClick(&grid, key);
  EXPECT_EQ(grid.SelectedCell(), 0);
  EXPECT_EQ(selected.count(), 4);
  for (const QWidget* control : std::initializer_list<const QWidget*>{&spin, &slider, &grid}) {
    // Each control must accept Tab focus, or its keys could not be reached from the keyboard.
    EXPECT_TRUE(control->focusPolicy() & Qt::TabFocus);
  }
}

// The limiter's scale runs from the right end, as the lenses draw it: Left raises the index.
TEST(FocusLimiterSlider, EachHandleIsATabStopAndTheKeysMoveItAlongTheScale) {
  QWidget screen;
  auto* slider = new CFlmtSliderNeo(&screen);
  // Placed just below the slider so Tab has a stop after the slider's handles.
  auto* after = new CBasicButton(kStyleNormal, Label("Back"), kButtonLabelFormat, &screen);
  after->move(0, CFlmtSliderNeo::kHeight);
  std::vector<CFlmtSliderInfo> ticks;
  // 21 ticks with x falling by 20 from 400 to 0: index 0 sits at the right end, index 20 at the
  // left.
  for (int i = 0; i <= 20; ++i) ticks.push_back(CFlmtSliderInfo{400 - 20 * i, 0, 0});
  slider->SetTicks(ticks);
  slider->SetFirstRange(0, 20);
  slider->SetSecondRange(0, 20);
  slider->SetFirstPosition(5);
  slider->SetSecondPosition(15);
  screen.show();
  screen.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
  std::vector<FlmtTrackChange> changed;
  QObject::connect(slider, &CFlmtSliderNeo::TrackChanged, [&](const FlmtTrackChange& c) { changed.push_back(c); });
  slider->setFocus(Qt::TabFocusReason);
  const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(QApplication::focusWidget(), k, m); };
  // Left takes handle 1 from 5 to 6, and PageDown moves it ten further to 16.
  key(Qt::Key_Left);
  key(Qt::Key_PageDown);
  EXPECT_EQ(slider->FirstPosition(), 16);
  // The first Tab stays in the slider and hands the keys to handle 2.
  key(Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), slider);
  EXPECT_EQ(slider->KeyHandle(), CFlmtSliderNeo::kSecondHandle);
  // Right lowers handle 2 from 15 to 14; End sends it to 0, the right end.
  key(Qt::Key_Right);
  EXPECT_EQ(slider->SecondPosition(), 14);
  key(Qt::Key_End);
  EXPECT_EQ(slider->SecondPosition(), 0);
  // A third Tab leaves for the button; Shift+Tab comes back to handle 2, and a second Shift+Tab to
  // handle 1.
  key(Qt::Key_Tab);
  EXPECT_EQ(QApplication::focusWidget(), after);
  key(Qt::Key_Tab, Qt::ShiftModifier);
  EXPECT_EQ(slider->KeyHandle(), CFlmtSliderNeo::kSecondHandle);
  key(Qt::Key_Tab, Qt::ShiftModifier);
  key(Qt::Key_Home);
  EXPECT_EQ(slider->FirstPosition(), 20);
  // Each key acts as a press and release: the parent hears the finished move.
  ASSERT_EQ(changed.size(), 5u);
  const FlmtTrackChange last = changed.back();
  EXPECT_EQ(last.part, -1);
  EXPECT_EQ(last.first, 20);
  EXPECT_EQ(last.second, 0);
}

TEST(Mnemonics, ALabelsLetterIsAFreeWordStartElseAnyFreeLetter) {
  struct Case {
    const char* label;
    QString taken;
    int index;
  };
  // Each case: the label, the letters already taken, and the expected index in the label or -1;
  // "Write" with W taken falls to 'r' at 1, "Firmware-Update" with F taken picks 'U' after the
  // hyphen, and a leading digit counts.
  const Case cases[] = {
      {"Clear All", {}, 0},
      {"Clear All", QStringLiteral("C"), 6},
      {"Write", QStringLiteral("W"), 1},
      {"Firmware-Update", QStringLiteral("F"), 9},
      {"Обновить", {}, 0},
      {"ファイル", {}, -1},
      {"24 mm", {}, 0},
      {"AB", QStringLiteral("AB"), -1},
  };
  for (const Case& c : cases) {
    // The taken set is built from the characters of the QString.
    QSet<QChar> taken(c.taken.begin(), c.taken.end());
    EXPECT_EQ(ChooseMnemonic(QString::fromUtf8(c.label), taken), c.index) << c.label << " taken " << c.taken.toStdString();
  }
}

// The letters skip the menu titles', follow the reading order, leave hidden buttons out, and
// Alt+letter presses the button.
TEST(Mnemonics, ShownButtonsGetLettersApartFromTheMenusAndAltPressesThem) {
  QMainWindow window;
  // The menu titles take D, H and M through their ampersands.
  for (const char* title : {"&Datei", "&Hilfe", "De&mo"}) window.menuBar()->addMenu(QString::fromUtf8(title));
  auto* central = new QWidget(&window);
  window.setCentralWidget(central);
  std::vector<CBasicButton*> buttons;
  // Expected "AIEN-": H and D are taken, so "Datei holen" gets 'a'; "Hilfe" gets 'i', "Mehr" 'e',
  // and "Ende", its 'E' now taken, gets 'n'.
  for (const char* label : {"Datei holen", "Hilfe", "Mehr", "Ende", "Zurück"}) {
    buttons.push_back(new CBasicButton(kStyleNormal, Label(label), kButtonLabelFormat, central));
    // Buttons go 30 pixels apart down the window, so reading order matches creation order.
    buttons.back()->move(0, 30 * static_cast<int>(buttons.size()));
  }
  // The hidden last button loses even its preset 'Z' and shows as '-'.
  buttons.back()->SetMnemonic(QChar('Z'));
  buttons.back()->hide();
  window.show();
  window.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
  AssignMnemonics(&window);
  QString letters;
  for (const CBasicButton* button : buttons) letters += button->Mnemonic().isNull() ? QChar('-') : button->Mnemonic();
  EXPECT_EQ(letters, QStringLiteral("AIEN-"));
  // Alt+E must press "Mehr", the third button.
  QSignalSpy pressed(buttons[2], &QAbstractButton::clicked);
  QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
  // A shortcut shows the press before the click, as a mouse would.
  EXPECT_TRUE(test::WaitUntil([&] { return pressed.count() == 1; }, 2000));
}

TEST(TrackBar, DraggingFarOffTheSliderPutsTheThumbBack) {
  CTrackBarBase slider(nullptr);
  slider.show();
  const QPoint thumb = slider.ThumbRect().center();
  QTest::mousePress(&slider, Qt::LeftButton, {}, thumb);
  // Moving 60 pixels right along the track moves the thumb; moving 40 below while still held
  // returns it to 0.
  QTest::mouseMove(&slider, thumb + QPoint(60, 0));
  EXPECT_GT(slider.Position(), 0);
  QTest::mouseMove(&slider, thumb + QPoint(60, 40));
  EXPECT_EQ(slider.Position(), 0);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, thumb + QPoint(60, 40));
}

TEST(SpinControl, HeldButtonStepsOnceThenAfterHalfASecondThenQuicklyUpToTheEnd) {
  CSpinBase spin(nullptr);
  spin.SetRange(0, 20);
  spin.SetValue(0);
  EXPECT_EQ(spin.ValueText(), QStringLiteral("0"));
  spin.show();
  // (84, 10) is taken as the plus part of the spin control.
  const QPoint plus(84, 10);
  QTest::mousePress(&spin, Qt::LeftButton, {}, plus);
  // The press steps once at once, and the text carries a sign: "+1".
  EXPECT_EQ(spin.Value(), 1);
  EXPECT_EQ(spin.ValueText(), QStringLiteral("+1"));
  QTest::qWait(300);
  // Still 1 after 300 ms, because the repeat waits half a second; then it runs up to 20 within 3 s
  // and, 50 ms later, has not gone past the end.
  EXPECT_EQ(spin.Value(), 1);
  EXPECT_TRUE(test::WaitUntil([&] { return spin.Value() == 20; }, 3000));
  QTest::qWait(50);
  EXPECT_EQ(spin.Value(), 20);
  QTest::mouseRelease(&spin, Qt::LeftButton, {}, plus);
  // Holding the no-value marker, the control ignores presses.
  spin.SetValue(CSpinBase::kNoValue);
  QTest::mouseClick(&spin, Qt::LeftButton, {}, plus);
  EXPECT_EQ(spin.Value(), CSpinBase::kNoValue);
}

}  // namespace
}  // namespace cbx::ui
