/*
 * The connection history panel lists the remembered devices, one row per history record, with an
 * empty separator row wherever the device category changes from one record to the next. records_
 * maps each list row to its record index (-1 for a separator) and is rebuilt by Fill, which every
 * change of the list goes through. Clicking a row displays that record's home screen. The delete
 * button on any row but the connected one removes the record after a question.
 */
#include "ui/CLensHistoryView.h"

#include "app/SessionUi.h"
#include "lens/CustomisationRules.h"
#include "ui/Theme.h"
#include "ui/screens/DeviceInformationText.h"

namespace cbx::ui {

namespace {
// A converter opens the mount home screen, a flash unit opens the flash home screen, and any other
// category opens the lens home screen.
int HomeScreenOf(int category) {
  switch (category) {
    case update::kCategoryConverter: return lens::kScreenMountHome;
    case update::kCategoryFlash: return lens::kScreenFlashHome;
    default: return lens::kScreenLensHome;
  }
}
}  // namespace

CLensHistoryDialog::CLensHistoryDialog(ScreenContext& context, SessionUi& ui, QWidget* parent)
    : QWidget(parent), context_(context), ui_(ui), list_(new CListCtrlBase(QSize(260, 450), this)) {
  setFixedSize(260, 450);
  connect(list_, &CListCtrlBase::Clicked, this, &CLensHistoryDialog::Click);
  list_->setAccessibleName(Text(context_.texts, kTextConnectionHistory));
  // Two lenses of one model differ by their serial numbers: each row's tooltip names it.
  list_->SetToolTipSource([this](int row) {
    const int index = RecordIndexOf(row);
    if (index < 0 || index >= context_.state.lensHistory.Size()) return QString();
    const update::CLensUpdateInfoData device = context_.state.lensHistory.GetAt(index);
    return DeviceInformationText(context_.texts, device, HomeVersionOf(device));
  });
}

void CLensHistoryDialog::Fill() {
  records_.clear();
  std::vector<CListCtrlBase::Row> rows;
  const auto history = context_.state.lensHistory.Records();
  for (std::size_t i = 0; i < history.size(); ++i) {
    // Records of categories 1, 1, 2 give the row mapping 0→0, 1→1, 2→-1 (separator), 3→2.
    if (i > 0 && history[i].deviceCategory != history[i - 1].deviceCategory) {
      rows.push_back({QString(), true});
      records_.push_back(-1);
    }
    rows.push_back({QString::fromStdString(history[i].productName), false});
    records_.push_back(static_cast<int>(i));
  }
  list_->SetRows(std::move(rows));
  const int index = context_.state.lensHistory.IndexOf(context_.state.currentDevice);
  // No row is marked when no device is connected or when the connected one is not in the history.
  list_->SetConnectedRow(!context_.controller.NoCurrentDevice() && index >= 0 ? RowOfRecord(index) : -1);
}

void CLensHistoryDialog::MarkConnected(int recordIndex) {
  Fill();
  const int row = recordIndex >= 0 ? RowOfRecord(recordIndex) : -1;
  list_->SetConnectedRow(row);
  list_->SetDisplayedRow(row);
}

int CLensHistoryDialog::RowOfRecord(int recordIndex) const {
  for (std::size_t row = 0; row < records_.size(); ++row)
    if (records_[row] == recordIndex) return static_cast<int>(row);
  return -1;
}

void CLensHistoryDialog::Click(int row, int column, const QPoint& point) {
  if (list_->IsSeparator(row)) return;
  // Column 1 of any row but the connected one holds the delete button. A click there deletes only
  // inside the button's rect and otherwise does nothing.
  if (row != list_->ConnectedRow() && column == 1) {
    if (list_->DeleteButtonRect(row).contains(point)) Delete(row);
    return;
  }
  Display(row);
}

void CLensHistoryDialog::Delete(int row) {
  AppState& st = context_.state;
  const int asked = RecordIndexOf(row);
  if (asked < 0 || asked >= st.lensHistory.Size()) return;
  const update::CLensUpdateInfoData device = st.lensHistory.GetAt(asked);
  // openMessageDialog holds the question's kind only while AskMessage is open.
  st.dialogs.openMessageDialog = kMessageDeleteFromHistory;
  const int answer = ui_.AskMessage(kMessageDeleteFromHistory, DeleteQuestion(context_.texts, device).toStdString());
  st.dialogs.openMessageDialog = 0;
  // The history may have changed while the question was open: the device is looked up again.
  const int index = st.lensHistory.IndexOf(device);
  if (answer != kResultYes || index < 0) return;
  // This is taken before the removal, while index still names this record.
  const bool wasShown = st.lensHistory.GetAt(index).IsSameDevice(st.shownDevice);
  const int displayed = list_->DisplayedRow();
  const int displayedRecord = displayed >= 0 && !list_->IsSeparator(displayed) ? RecordIndexOf(displayed) : -1;
  st.lensHistory.RemoveAt(index);
  Fill();
  // The displayed row follows its record; the deleted one is displayed no more.
  if (displayedRecord == index || displayedRecord < 0) {
    list_->SetDisplayedRow(-1);
  } else {
    // Records after the deleted one move up by one: with record 2 deleted, a displayed record 4 is
    // found again as record 3.
    list_->SetDisplayedRow(RowOfRecord(displayedRecord > index ? displayedRecord - 1 : displayedRecord));
  }
  if (wasShown) {
    // The shown device was deleted, so the title is cleared and the start screen comes back.
    ui_.SetDeviceTitle({}, false);
    context_.showScreen(lens::kScreenStart);
  }
}

void CLensHistoryDialog::Display(int row) {
  AppState& st = context_.state;
  const int index = RecordIndexOf(row);
  if (index < 0 || index >= st.lensHistory.Size()) return;
  // Unsaved edits of a customisation screen are not dropped without asking.
  if (!context_.leaveShownScreen()) return;
  const update::CLensUpdateInfoData record = st.lensHistory.GetAt(index);
  // Clicking the device already shown changes nothing, not even the displayed row.
  if (record.IsSameDevice(st.shownDevice)) return;
  st.shownDevice = record;
  ui_.SetDeviceTitle(record.productName, context_.controller.IsCurrentDeviceShown());
  context_.showScreen(HomeScreenOf(record.deviceCategory));
  list_->SetDisplayedRow(row);
}

CLensHistoryView::CLensHistoryView(ScreenContext& context, SessionUi& ui, QWidget* parent)
    : QWidget(parent), dialog_(new CLensHistoryDialog(context, ui, this)) {
  setFixedSize(260, 450);
}

}  // namespace cbx::ui
