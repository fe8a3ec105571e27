/*
 * The about box shows a product picture with the program version drawn over it, a licence button
 * that opens the licence dialog, and an OK button. The short version is shown at first; Alt+V
 * swaps in the full one until the box closes.
 */
#include "ui/CAboutDlg.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QPainter>

#include "app/ProgramVersion.h"
#include "ui/CLicenseDlg.h"
#include "ui/CSplashWnd.h"
#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

CAboutDlg::CAboutDlg(const TextTable& texts, QWidget* parent)
    : CDialogBase(Text(texts, kTextAboutTitle), QSize(640, 290), parent), texts_(texts) {
  version_ = LoadTextItem(texts, kTextAboutVersion);
  version_.color = Qt::white;
  // GetProgramVersion(true) gives the shorter form here; keyPressEvent replaces it with the
  // four-part one.
  version_.text = QStringLiteral("Version %1").arg(QString::fromStdString(GetProgramVersion(true)));
  const TextItem licenceLabel = LoadTextItem(texts, kTextAboutLicence);
  const int measured = QFontMetrics(licenceLabel.font).horizontalAdvance(licenceLabel.text);
  // The licence button is at least 165 px wide and grows with its label, and its right edge always
  // stays at 458, 15 px left of OK. A 120 px label gives x = 458 - 165 = 293; a 200 px label gives
  // x = 258.
  const int width = measured >= 166 ? measured : 165;
  auto* licence = new CBasicButton(kStyleSmall, licenceLabel, kButtonLabelFormat, this);
  licence->setGeometry(458 - width, 258, width, 28);
  connect(licence, &CBasicButton::clicked, this, [this] { CLicenseDlg(texts_, this).exec(); });
  auto* ok = new CBasicButton(kStyleNormal, LoadTextItem(texts, kTextButtonOk), kButtonLabelFormat, this);
  ok->setGeometry(473, 258, 145, 28);
  connect(ok, &CBasicButton::clicked, this, &QDialog::accept);
}

void CAboutDlg::keyPressEvent(QKeyEvent* e) {
  if (e->key() == Qt::Key_V && (e->modifiers() & Qt::AltModifier)) {
    // The full four-part version, for support.
    version_.text = QStringLiteral("Version %1").arg(QString::fromStdString(GetProgramVersion(false)));
    update();
    return;
  }
  // The box has no push button for QDialog to press: Enter closes it as Escape does.
  if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    accept();
    return;
  }
  QDialog::keyPressEvent(e);
}

void CAboutDlg::paintEvent(QPaintEvent* e) {
  CDialogBase::paintEvent(e);
  QPainter p(this);
  PaintProductPicture(p, QRect(0, 0, 640, 253), QString());
  p.setPen(QColor(0x3C, 0x3C, 0x3C));
  p.drawLine(0, 253, 640, 253);
  DrawTextItem(p, QRect(QPoint(327, 200), QPoint(426, 214)), version_, 36);
}

}  // namespace cbx::ui
