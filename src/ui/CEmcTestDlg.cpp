/*
 * A dialog that runs an EMC test loop and shows the status text and progress the loop reports
 * through EmcControl's listener. The listener is set only while RunLoop runs. It is cleared after
 * Run returns and again in the destructor, so the control holds no callback into a dialog that has
 * closed or gone.
 */
#include "ui/CEmcTestDlg.h"

#include <QPainter>

#include "ui/controls/CBasicButton.h"
#include "ui/controls/CProgressBarBase.h"
#include "ui/controls/CStaticBase.h"

namespace cbx::ui {

namespace {

constexpr int kButtonWidth = 145, kButtonHeight = 28;

}  // namespace

CEmcTestDlg::CEmcTestDlg(const TextTable& texts, EmcControl& control, QWidget* parent)
    : WorkerDialog(Text(texts, kTextProgramName), parent), control_(control) {
  title_.text = QStringLiteral("EMC test");
  status_ = new CStaticBase(QRect(7, 68, 400, 24), this);
  status_->SetFormat(kFormatCenter | kFormatVCenter | kFormatSingleLine);
  // The control's current status shows at once, before the loop reports anything.
  status_->SetText(QString::fromStdString(control_.Status()));
  bar_ = new CProgressBarBase(this);
  bar_->move((width() - bar_->width()) / 2, 98);
  cancel_ = new CBasicButton(kStyleNormal, LoadTextItem(texts, kTextButtonCancel), kButtonLabelFormat, this);
  cancel_->setGeometry((width() - kButtonWidth) / 2, 126, kButtonWidth, kButtonHeight);
  // The worker finishes its step and then ends the dialog with its result.
  connect(cancel_, &CBasicButton::clicked, this, [this] { control_.RequestCancel(); });
}

CEmcTestDlg::~CEmcTestDlg() { control_.SetListener({}); }

int CEmcTestDlg::RunLoop(const std::function<int()>& loop) {
  // The worker never touches a widget: what it shows is carried over to this thread.
  control_.SetListener({[this](const std::string& status) {
                          // The text is copied into the queued call, so the worker's string may go
                          // as soon as the listener returns. The label then changes on the
                          // dialog's own thread.
                          const QString text = QString::fromStdString(status);
                          QMetaObject::invokeMethod(this, [this, text] { status_->SetText(text, true); },
                                                    Qt::QueuedConnection);
                        },
                        [this](int min, int max, int position) { bar_->SetLater(min, max, position); }});
  const int result = Run(loop);
  // From here on, any further reports from the control reach no widget of this dialog.
  control_.SetListener({});
  return result;
}

QString CEmcTestDlg::StatusText() const { return status_->Text(); }

void CEmcTestDlg::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), kThemeBase);
  DrawPng(p, QPoint(0, 0), 498);
  DrawTextItem(p, QRect(7, 40, 400, 26), title_, kFormatCenter | kFormatVCenter | kFormatSingleLine);
}

}  // namespace cbx::ui
