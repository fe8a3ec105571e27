/*
 * Carries out the session's requests to the user interface: modal messages, the update-check,
 * transfer, device-wait and EMC-test dialogs, file choosers, and changes to the main frame's
 * views. AskMessage keeps each running message dialog on a stack, so EndMessage and EndWaitMessage
 * can end the one the session state names. The progress and check pointers are set only while
 * their dialog's Run is in progress. Calls that touch the frame return early while frame_ is null,
 * and questions asked from other threads run on the user-interface thread while the caller waits.
 */
#include "ui/QtSessionUi.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>
#include <QUrl>

#include "app/Folders.h"
#include "app/TextIds.h"
#include "ui/CEmcTestDlg.h"
#include "ui/Theme.h"
#include "ui/CHomeView.h"
#include "ui/CLensHistoryView.h"
#include "ui/CMainDialogBar.h"
#include "ui/CMainFrame.h"
#include "ui/CMessageDlg.h"
#include "ui/WebPages.h"
#include "lens/CustomisationRules.h"
#include "ui/screens/HomeVersionText.h"
#include "ui/WorkerDialog.h"

namespace cbx::ui {

QtSessionUi::QtSessionUi() : texts_(&EmptyTextTable()) {}

bool QtSessionUi::OnUiThread() const { return QThread::currentThread() == qApp->thread(); }

int QtSessionUi::AskMessage(int kind, const std::string& text) {
  if (!OnUiThread()) {
    // A worker asks (the download retry): the question is shown by the user-interface thread.
    int answer = kResultClosed;
    // BlockingQueuedConnection makes the worker wait until the user-interface thread has run the
    // nested AskMessage, which keeps the by-reference capture of answer, kind and text valid.
    QMetaObject::invokeMethod(
        this, [&] { answer = AskMessage(kind, text); }, Qt::BlockingQueuedConnection);
    return answer;
  }
  QWidget* parent = frame_;
  // The version lines of the lens and converter up-to-date kinds are written as the home screens write them.
  std::string message = text;
  // Without state, the caller's text is shown unchanged; the mount code comes from the shown
  // device.
  if (state_ != nullptr) {
    const int mount = state_->shownDevice.mountCode;
    if (kind == kMessageLensUpToDate) message = LensHomeVersion(message, mount);
    if (kind == kMessageConverterUpToDate) message = MountHomeVersion(message, mount);
  }
  // The document path is captured by value now, so the offer's details button opens the document
  // of the device that was current when the dialog was built.
  const std::string document = state_ != nullptr ? state_->currentDevice.docLocalPath : std::string();
  CMessageDlg dialog(*texts_, kind, QString::fromStdString(message), parent,
                     [this, document] { OpenDownloadedDocument(document); });
  // Pushed before exec and removed after it returns, so open_ holds exactly the dialogs whose exec
  // is running, with the innermost last.
  open_.push_back(&dialog);
  if (onMessageShown) onMessageShown(&dialog);
  const int result = dialog.exec();
  open_.erase(std::find(open_.begin(), open_.end(), &dialog));
  return result;
}

void QtSessionUi::OpenDownloadedDocument(const std::string& document) {
  std::string copy;
  // Opens the path that DocumentForViewing produces from the stored document and the downloads
  // folder, not the stored path itself.
  if (document.empty() || documentCopies_ == nullptr ||
      !records::DocumentForViewing(*documentCopies_, document, copy, GetFolder(kFolderDownloads))) {
    return;  // a document that cannot be copied is not opened
  }
  const QUrl url = QUrl::fromLocalFile(QString::fromStdString(copy));
  // The openDocument hook, when set, takes the place of the desktop's default handler.
  openDocument ? openDocument(url) : QDesktopServices::openUrl(url);
}

// Searches from the innermost dialog for one of the requested kind. If none matches, the innermost
// dialog is returned anyway, and null only when no message dialog is running. Example: with a
// question open over a wait message, asking for the wait kind finds the outer dialog.
CMessageDlg* QtSessionUi::OpenDialog(int publishedKind) const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->Kind() == publishedKind) return *it;
  return open_.empty() ? nullptr : open_.back();
}

void QtSessionUi::EndMessage(bool withOk) {
  if (state_ == nullptr) return;
  if (CMessageDlg* dialog = OpenDialog(state_->dialogs.openMessageDialog)) dialog->EndFromOutside(withOk);
}

// Always ends with OK, which is the wait kind's OK code from its table entry.
void QtSessionUi::EndWaitMessage() {
  if (state_ == nullptr) return;
  if (CMessageDlg* dialog = OpenDialog(state_->dialogs.openWaitDialog)) dialog->EndFromOutside(true);
}

void QtSessionUi::HideUpdateCheckWindow() {
  // Goes through invokeMethod, so a call from a worker runs on this object's thread. The window is
  // hidden only if a check is still running when the call is handled.
  QMetaObject::invokeMethod(this, [this] {
    if (check_ != nullptr) check_->hide();
  });
}

int QtSessionUi::RunUpdateCheck(int waitMessageKind, const std::function<int()>& check) {
  CUpdateCheckDialog dialog(*texts_, waitMessageKind, frame_);
  // check_ points at this stack dialog only during Run; clearing it afterwards keeps
  // HideUpdateCheckWindow away from a destroyed dialog.
  check_ = &dialog;
  const int result = dialog.Run(check);
  check_ = nullptr;
  return result;
}

int QtSessionUi::RunTransfer(int transferType, const std::function<int()>& transfer) {
  CProgressDialog dialog(*texts_, transferType, frame_);
  progress_ = &dialog;
  const int result = dialog.Run(transfer);
  progress_ = nullptr;
  return result;
}

int QtSessionUi::RunDeviceWait(const std::function<int()>& exchange) {
  // Off the user-interface thread, or with no texts, the exchange runs directly with no dialog.
  if (!OnUiThread() || texts_ == nullptr) return exchange();
  CDeviceWaitDialog dialog(*texts_, frame_);
  return dialog.Run(exchange);
}

int QtSessionUi::RunEmcTest(EmcControl& control, const std::function<int()>& loop) {
  CEmcTestDlg dialog(*texts_, control, frame_);
  if (onEmcTestShown) onEmcTestShown(&dialog);
  return dialog.RunLoop(loop);
}

void QtSessionUi::TransferProgressed(int, int min, int max, int position) {
  // From the worker: the dialog pointer is set before the worker starts and cleared after it ends.
  if (CProgressDialog* dialog = progress_) dialog->Progressed(min, max, position);
}

std::optional<std::string> QtSessionUi::ChooseHistoryFile(bool forExport) {
  // An exported file the import dialog (filtered to *.hist) can see.
  return ChooseFile(forExport ? kTextMenuExportHistory : kTextMenuImportHistory, QStringLiteral("History"),
                    kHistoryFileSuffix, forExport, historyFolder_);
}

std::optional<std::string> QtSessionUi::ChooseSettingsFile(bool forSave) {
  return ChooseFile(forSave ? kTextMenuSaveLensSettings : kTextMenuLoadLensSettings, QStringLiteral("Lens settings"),
                    kSettingsFileSuffix, forSave, settingsFolder_);
}

// Opens in the last folder used for this file type, or in the downloads folder the first time.
// History and settings each keep their own folder, and it is updated only when a file is accepted.
std::optional<std::string> QtSessionUi::ChooseFile(int titleId, const QString& kind, const char* suffix, bool forWriting,
                                                   QString& lastFolder) {
  const QString extension = QString::fromLatin1(suffix);
  QFileDialog dialog(frame_, texts_ != nullptr ? Text(*texts_, titleId) : QString());
  dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(kind, extension));
  dialog.setAcceptMode(forWriting ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(forWriting ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(extension);
  dialog.setDirectory(lastFolder.isEmpty() ? QString::fromStdString(GetFolder(kFolderDownloads)) : lastFolder);
  if (onFileDialogShown) onFileDialogShown(&dialog);
  // Cancel, or an accepted dialog with no selection, yields nullopt.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const QString path = WithFileSuffix(dialog.selectedFiles().front(), extension, forWriting);
  lastFolder = QFileInfo(path).absolutePath();
  return path.toStdString();
}

// Adds the suffix only when writing to a name that has none. For a history export "lens" becomes
// "lens.hist", "lens.bak" stays as it is, and names chosen for opening are never changed.
QString WithFileSuffix(const QString& path, const QString& suffix, bool forWriting) {
  if (!forWriting || !QFileInfo(path).suffix().isEmpty()) return path;
  return path + QStringLiteral(".") + suffix;
}

QString WithHistorySuffix(const QString& path, bool forExport) {
  return WithFileSuffix(path, QString::fromLatin1(kHistoryFileSuffix), forExport);
}

// After an import, the list is refilled and the home view goes back to the start screen.
void QtSessionUi::HistoryImported() {
  RefreshHistoryList();
  ShowScreen(lens::kScreenStart);
}

void QtSessionUi::ShowScreen(int screen) {
  if (frame_ != nullptr) frame_->HomeView()->ShowScreen(screen);
}

void QtSessionUi::HomeMessage(std::uint32_t message, bool updateAllowed, bool customAllowed) {
  if (frame_ != nullptr) frame_->HomeView()->HomeMessage(message, updateAllowed, customAllowed);
}

void QtSessionUi::RefreshHistoryList() {
  if (frame_ == nullptr) return;
  frame_->HistoryView()->Fill();
  // A lens taken off a dock is told through here too.
  frame_->ShowNextStep();
}

void QtSessionUi::MarkConnectedDevice(int index, bool) {
  if (frame_ != nullptr) frame_->HistoryView()->MarkConnected(index);
}

void QtSessionUi::ClosePreferenceDialog() {
  if (preference_ != nullptr) preference_->accept();
}

// Title and lamp changes also refresh the frame's next-step message, because that message follows
// the connection.
void QtSessionUi::SetDeviceTitle(const std::string& title, bool highlighted) {
  if (frame_ == nullptr) return;
  frame_->TopBar()->SetTitle(QString::fromStdString(title), highlighted);
  frame_->ShowNextStep();
}

void QtSessionUi::SetConnectionLamp(bool on) {
  if (frame_ == nullptr) return;
  frame_->TopBar()->SetDockConnected(on);
  frame_->ShowNextStep();
}

void QtSessionUi::OpenProgramWebPage() {
  // uiLanguage 1 selects the Japanese page; any other value, or no state, opens the English one.
  QDesktopServices::openUrl(QUrl(QString::fromUtf8(state_ != nullptr && state_->config.uiLanguage == 1 ? kProgramPageJapanese : kProgramPageEnglish)));
}

}  // namespace cbx::ui
