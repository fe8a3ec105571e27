/*
 * Lists the mounted lens's kept snapshots and puts a chosen one back. Fill asks the snapshot store
 * for the files of the lens's product code and serial number, reads each file and keeps the
 * readable ones in kept_, so row i and kept_[i] always name the same snapshot. A click on a row
 * goes through Choose, which enables Restore. OnRestore passes the chosen snapshot to
 * RestoreSavedSettings. On success the dialog is accepted. If the lens is no longer customisable
 * it is rejected. Otherwise Fill runs again.
 */
#include "ui/RestoreSettingsDialog.h"

#include <QDateTime>
#include <QKeyEvent>
#include <QPainter>

#include "app/FileBytes.h"
#include "app/TextIds.h"
#include "lens/SnapshotStore.h"
#include "ui/SettingsRestoreFlow.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/CListCtrlBase.h"
#include "ui/controls/Mnemonics.h"

namespace cbx::ui {

namespace {
constexpr QSize kClient(600, 330);
constexpr int kMargin = 20;
constexpr QRect kHeading(kMargin, 16, 560, 36);
constexpr QRect kListPlace(kMargin, 58, 560, 198);
constexpr int kButtonTop = 280, kButtonWidth = 145, kButtonHeight = 28, kButtonGap = 20;
constexpr const char* kRowTimeFormat = "yyyy-MM-dd hh:mm";
constexpr const char* kColumnGap = "    ";

// The snapshot's time as the user's clock showed it.
QString LocalTime(const std::string& takenUtc) {
  const QDateTime utc = QDateTime::fromString(QString::fromStdString(takenUtc), Qt::ISODateWithMs);
  if (!utc.isValid()) return QString::fromStdString(takenUtc);
  return utc.toLocalTime().toString(QString::fromLatin1(kRowTimeFormat));
}
}  // namespace

RestoreSettingsDialog::RestoreSettingsDialog(ScreenContext& context, QWidget* parent)
    : CDialogBase(Text(context.texts, kTextRestoreTitle), kClient, parent), context_(context) {
  list_ = new CListCtrlBase(kListPlace.size(), this);
  list_->move(kListPlace.topLeft());
  list_->SetDeletable(false);  // the kept snapshots are not deleted from here
  connect(list_, &CListCtrlBase::Clicked, this, [this](int row, int, QPoint) { Choose(row); });
  // The two buttons are centred as a pair: (600 - 2*145 - 20) / 2 = 145, so Restore spans 145–290
  // and Close starts at 310.
  const int left = (kClient.width() - 2 * kButtonWidth - kButtonGap) / 2;
  restore_ = new CBasicButton(kStyleNormal, LoadTextItem(context.texts, kTextRestoreButton), kButtonLabelFormat, this);
  restore_->setGeometry(left, kButtonTop, kButtonWidth, kButtonHeight);
  close_ = new CBasicButton(kStyleNormal, LoadTextItem(context.texts, kTextButtonClose), kButtonLabelFormat, this);
  close_->setGeometry(left + kButtonWidth + kButtonGap, kButtonTop, kButtonWidth, kButtonHeight);
  connect(restore_, &CBasicButton::clicked, this, [this] { OnRestore(); });
  // Close accepts rather than rejects, and Escape goes through this button too.
  connect(close_, &CBasicButton::clicked, this, &QDialog::accept);
  setTabOrder(list_, restore_);
  setTabOrder(restore_, close_);
  Fill();
  AssignMnemonics(this);
}

// Every refill drops the choice and disables Restore, since the rows may now differ from the ones
// that were shown.
void RestoreSettingsDialog::Fill() {
  kept_.clear();
  chosen_ = -1;
  const update::CLensUpdateInfoData& info = context_.model.LensInfo();
  const std::optional<lens::SnapshotStore>& store = context_.settings.Snapshots();
  std::vector<std::string> files = store ? store->List(info.productCodeText, info.serialNumber) : std::vector<std::string>{};
  std::vector<CListCtrlBase::Row> rows;
  // Walks the store's list from its end, so the file listed last becomes the first row.
  for (auto file = files.rbegin(); file != files.rend(); ++file) {
    const std::optional<std::string> text = ReadFileBytes(*file);
    std::optional<lens::SettingsSnapshot> snapshot = text ? lens::SettingsSnapshot::FromJson(*text) : std::nullopt;
    if (!snapshot) continue;  // an unreadable file offers nothing to restore
    const QString gap = QString::fromLatin1(kColumnGap);
    rows.push_back({LocalTime(snapshot->takenUtc) + gap + QString::fromStdString(snapshot->firmwareVersion) + gap +
                    ChangesLine(context_, *snapshot)});
    kept_.push_back(std::move(*snapshot));
  }
  heading_ = LoadTextItem(context_.texts, kept_.empty() ? kTextRestoreNoneKept : kTextRestoreListHeading);
  // A screen reader names the list by its heading and reads the chosen row as its description.
  list_->setAccessibleName(heading_.text);
  list_->setAccessibleDescription(QString());
  list_->SetRows(std::move(rows));
  // -1 shows no row as chosen, matching chosen_.
  list_->SetDisplayedRow(-1);
  restore_->setEnabled(false);
  update();
}

void RestoreSettingsDialog::Choose(int row) {
  // Rejects rows beyond kept_, such as a click below the last row, so chosen_ always indexes
  // kept_.
  if (row < 0 || row >= static_cast<int>(kept_.size())) return;
  chosen_ = row;
  list_->SetDisplayedRow(row);
  list_->setAccessibleDescription(list_->RowText(row));
  restore_->setEnabled(true);
}

void RestoreSettingsDialog::OnRestore() {
  if (chosen_ < 0) return;
  if (RestoreSavedSettings(context_, kept_[static_cast<std::size_t>(chosen_)])) {
    accept();
    return;
  }
  // The lens may be gone, or its settings changed: the list shows what it holds now.
  if (!CustomisableLensShown(context_)) {
    reject();
    return;
  }
  Fill();
}

void RestoreSettingsDialog::keyPressEvent(QKeyEvent* e) {
  // A held key must not press a button again and again.
  if (e->isAutoRepeat()) return;
  if (e->key() == Qt::Key_Escape) {
    close_->click();
  } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
    // The focused button wins, so Enter on Close closes even when a row is chosen.
    if (auto* focused = qobject_cast<CBasicButton*>(focusWidget()); focused != nullptr && focused->isEnabled()) {
      focused->click();
    } else if (restore_->isEnabled()) {
      restore_->click();
    }
  }
}

void RestoreSettingsDialog::paintEvent(QPaintEvent* e) {
  CDialogBase::paintEvent(e);
  QPainter p(this);
  DrawTextItem(p, kHeading, heading_, kFormatWordBreak);
}

}  // namespace cbx::ui
