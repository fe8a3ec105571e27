// The session's front end in the window: questions as CMessageDlg run modally (their nested
// loop keeps device events flowing), checks and transfers behind their dialogs on worker
// threads, screens, title and lamp in the main frame. Calls from worker threads are carried
// over to the user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "app/SessionUi.h"
#include "app/TextResources.h"
#include "records/FolderOps.h"
#include "update/AppState.h"

class QDialog;
class QFileDialog;
class QUrl;

namespace cbx::ui {

class CEmcTestDlg;
inline constexpr const char* kHistoryFileSuffix = "hist";
inline constexpr const char* kSettingsFileSuffix = "json";

// `path` with "." + `suffix` added where the name of a file to be written has no extension
// (the platform's own file dialog may leave the default suffix off).
QString WithFileSuffix(const QString& path, const QString& suffix, bool forWriting);
// `path` with ".hist" added where an exported name has no extension.
QString WithHistorySuffix(const QString& path, bool forExport);

class CMainFrame;
class CMessageDlg;
class CProgressDialog;
class CUpdateCheckDialog;

class QtSessionUi : public QObject, public SessionUi {
  Q_OBJECT
 public:
  QtSessionUi();
  // The run's state, texts and the copies of the documents it opened, once it has started.
  void SetSession(AppState& state, const TextTable& texts, records::DocumentCopyMap& documentCopies) {
    state_ = &state;
    texts_ = &texts;
    documentCopies_ = &documentCopies;
  }
  // Hands a document to the system's viewer (tests look instead).
  std::function<bool(const QUrl&)> openDocument;
  void SetFrame(CMainFrame* frame) { frame_ = frame; }
  // Told of every message dialog as it opens (tests answer them).
  std::function<void(CMessageDlg*)> onMessageShown;

  int AskMessage(int kind, const std::string& text = {}) override;
  void HideUpdateCheckWindow() override;
  // Titled as its menu entry, in the Downloads folder first and then where the last one was
  // chosen; an exported name without an extension gets ".hist".
  std::optional<std::string> ChooseHistoryFile(bool forExport) override;
  // The lens settings file to save to or load from (File menu); a saved name gets ".json".
  std::optional<std::string> ChooseSettingsFile(bool forSave);
  // Told of the history file dialog as it opens (tests choose the file).
  std::function<void(QFileDialog*)> onFileDialogShown;
  void HistoryImported() override;
  void EndMessage(bool withOk) override;
  void EndWaitMessage() override;
  int RunUpdateCheck(int waitMessageKind, const std::function<int()>& check) override;
  int RunTransfer(int transferType, const std::function<int()>& transfer) override;
  int RunDeviceWait(const std::function<int()>& exchange) override;
  void TransferProgressed(int transferType, int min, int max, int position) override;
  int RunEmcTest(EmcControl& control, const std::function<int()>& loop) override;
  // Told of the EMC test dialog as it opens (tests press its cancel button).
  std::function<void(CEmcTestDlg*)> onEmcTestShown;
  void ShowScreen(int screen) override;
  void HomeMessage(std::uint32_t message, bool updateAllowed, bool customAllowed) override;
  void RefreshHistoryList() override;
  void MarkConnectedDevice(int index, bool added) override;
  void ClosePreferenceDialog() override;
  // The dock-information dialog while it is open.
  void SetPreferenceDialog(QDialog* dialog) { preference_ = dialog; }
  void SetDeviceTitle(const std::string& title, bool highlighted) override;
  void SetConnectionLamp(bool on) override;
  void OpenProgramWebPage() override;

 private:
  bool OnUiThread() const;
  // A downloaded document opens from its copy in the Downloads folder, which outlives the
  // run's LensDatabase folder; one copy per document and run.
  void OpenDownloadedDocument(const std::string& document);
  CMessageDlg* OpenDialog(int publishedKind) const;

  AppState* state_ = nullptr;
  records::DocumentCopyMap* documentCopies_ = nullptr;
  // A file dialog titled by `titleId` for files of `kind` ending in `suffix`, opened where the
  // last file of that kind was chosen (first: the Downloads folder).
  std::optional<std::string> ChooseFile(int titleId, const QString& kind, const char* suffix, bool forWriting,
                                        QString& lastFolder);

  QString historyFolder_;  // where the last history file was chosen
  QString settingsFolder_;  // where the last lens settings file was chosen
  const TextTable* texts_;
  CMainFrame* frame_ = nullptr;
  std::vector<CMessageDlg*> open_;
  CProgressDialog* progress_ = nullptr;
  CUpdateCheckDialog* check_ = nullptr;
  QDialog* preference_ = nullptr;
};

}  // namespace cbx::ui
