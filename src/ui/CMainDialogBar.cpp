/*
 * Paints the top bar, with its web button, a title and the dock lamp, and the plain bottom bar.
 * The drawn title is the device title when it has text and the next-step text otherwise, so
 * clearing the device title brings the next step back.
 */
#include "ui/CMainDialogBar.h"

#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

CMainDialogBar::CMainDialogBar(const TextTable& texts, QWidget* parent) : CDialogBarBase(parent), texts_(texts) {
  setFixedSize(912, 60);
}

bool CMainDialogBar::InitBar() {
  web_ = new CBasicButton(kStyleSmall, LoadTextItem(texts_, kTextProductWebsite), kButtonLabelFormat, this);
  web_->move(45, 10);
  // A device's title is drawn in the look of the no-device title.
  title_ = LoadTextItem(texts_, kTextNoDeviceConnected);
  // The text is loaded only for the item's font and then cleared. An empty title lets Shown() fall
  // back to the next step.
  title_.text.clear();
  title_.color = kTitleText;
  // No dock yet: the title says so.
  if (!connected_) SetNextStepTitle(kTextNoDeviceConnected);
  return true;
}

void CMainDialogBar::SetNextStepTitle(int textId) {
  // nextStepId_ starts at -1, so the first call loads its text even for id 0. A repeated id
  // neither reloads nor repaints.
  if (textId == nextStepId_) return;
  nextStepId_ = textId;
  nextStep_ = textId != 0 ? LoadTextItem(texts_, textId) : TextItem{};
  nextStep_.color = kTitleText;
  update();
}

void CMainDialogBar::SetTitle(const QString& title, bool highlighted) {
  title_.text = title;
  title_.color = highlighted ? kTitleHighlight : kTitleText;
  update();
}

void CMainDialogBar::SetDockConnected(bool connected) {
  connected_ = connected;
  update();
}

void CMainDialogBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), FromBgr(0x030303));
  DrawPng(p, QPoint(0, 0), 427);
  DrawTextItem(p, QRect(294, 10, 500, 30), Shown(), kButtonLabelFormat);
  // The lamp: lit green while a dock is connected, dark otherwise.
  DrawPng(p, QPoint(width() - 31, 15), connected_ ? 358 : 357);
}

CMainDialogBarBottom::CMainDialogBarBottom(QWidget* parent) : CDialogBarBase(parent) { setFixedSize(912, 45); }

void CMainDialogBarBottom::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, QPoint(0, 0), 429);
}

}  // namespace cbx::ui
