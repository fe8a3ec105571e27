/*
 * The main window builds the shared ScreenContext and lays out the history list and screen area
 * between the top and bottom bars. It also builds the File and Help menus and passes device events
 * to the controller. Screens are switched through the context's showScreen callback, which calls
 * home_ and so works only once home_ exists. Menu items are re-enabled each time their menu opens.
 * The window refuses to close while a modal dialog is open, a sequence runs or unsaved edits are
 * kept. On the first start-monitoring event, it lists the histories that were not loaded whole,
 * once.
 */
#include "ui/CMainFrame.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QIcon>
#include <QFileInfo>
#include <QLayout>
#include <QLocale>
#include <QMenuBar>
#include <QStringList>
#include <QUrl>

#include "app/DurableFile.h"
#include "app/FileBytes.h"
#include "app/Folders.h"
#include "app/MessageKinds.h"
#include "records/HistoryTransfer.h"
#include "ui/CAboutDlg.h"
#include "ui/CHomeView.h"
#include "ui/CMainBaseView.h"
#include "ui/DockInformationDialog.h"
#include "ui/CLensHistoryView.h"
#include "ui/CMainDialogBar.h"
#include "ui/DeviceEvent.h"
#include "ui/QtSessionUi.h"
#include "ui/SettingsRestoreFlow.h"
#include "ui/Theme.h"
#include "ui/WebPages.h"
#include "ui/controls/AccessibleControls.h"
#include "ui/controls/CBasicButton.h"
#include "ui/controls/Mnemonics.h"
#include "ui/screens/CustomisationScreen.h"
#include "ui/screens/StartScreen.h"

namespace cbx::ui {

namespace {
constexpr const char* kManualName = "User Manual.pdf";
}

CMainFrame::CMainFrame(session::SessionRun& run, QtSessionUi& ui) : run_(run), ui_(ui) {
  // Before any control is asked for its accessible face.
  InstallAccessibleControls();
  const TextTable& texts = run.Texts();
  setWindowTitle(Text(texts, kTextProgramName));
  // From the file, so the icon also finds the 128@2x.png drawing for dense screens.
  setWindowIcon(QIcon(QStringLiteral(":/images/128.png")));
  // The showScreen lambda reads home_ only when it is called, so it must not run before home_ is
  // set below.
  context_ = std::make_unique<ScreenContext>(ScreenContext{
      run.State(), texts, run.Controller(), run.Model(), run.Settings(), run.Dock(), ui_, [this](int screen) { home_->ShowScreen(screen); }});

  auto* central = new QWidget(this);
  central->setFixedSize(kClientWidth, kClientHeight);
  central->setAutoFillBackground(true);
  QPalette palette = central->palette();
  palette.setColor(QPalette::Window, kThemeBase);
  central->setPalette(palette);
  // The central view first, then the top bar, then the bottom bar.
  history_ = new CLensHistoryView(*context_, ui_, nullptr);
  home_ = new CHomeView(*context_, nullptr);
  view_ = new CMainBaseView(history_, home_, central);
  // The view sits under the 60 px top bar. The 45 px bottom bar starts at y 510, so the column
  // ends at 555.
  view_->move(0, 60);
  top_ = new CMainDialogBar(texts, central);
  top_->InitBar();
  top_->move(0, 0);
  bottom_ = new CMainDialogBarBottom(central);
  bottom_->InitBar();
  bottom_->move(0, 510);
  setCentralWidget(central);
  BuildMenu();
  // The window follows the central widget's fixed size and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
  // The window has one size: the window manager is told so and offers no maximise button
  // (the button hints count only with CustomizeWindowHint).
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);

  context_->leaveShownScreen = [this] { return home_->LeaveShownScreen(); };
  home_->onScreenShown = [this] { AssignMnemonics(this); };
  home_->onStartScreen = [this] {
    // The device title is cleared, and its colour still follows whether the connected device is
    // shown.
    top_->SetTitle(QString(), run_.Controller().IsCurrentDeviceShown());
    ShowNextStep();
  };
  connect(top_->WebButton(), &CBasicButton::clicked, this, [] {
    // The web button picks its page by the system language, while the Service Network item below
    // picks its page by the program's language setting.
    const bool japanese = QLocale::system().language() == QLocale::Japanese;
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(japanese ? kProductPageJapanese : kProductPageEnglish)));
  });
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::ShowNextStep() {
  const dock::DockDevice& dock = run_.Dock();
  // The next step depends on whether a dock is connected, its kind and its last status. The start
  // screen, if shown, is refreshed to match.
  const NextStep step = NextStepOf(run_.State().session.dockConnected, dock.deviceKind(), dock.lastStatus());
  top_->SetNextStepTitle(NextStepTitle(step));
  if (home_->CurrentScreen() == lens::kScreenStart) home_->Screen(lens::kScreenStart)->Refresh();
}

void CMainFrame::BuildMenu() {
  const TextTable& texts = run_.Texts();
  // The menu in the theme's dark look.
  setStyleSheet(QStringLiteral(
      "QMenuBar { background: #1c1c1c; color: #c8c8c8; }"
      "QMenuBar::item:selected { background: #3c3c3c; }"
      "QMenu { background: #2c2c2c; color: #c8c8c8; border: 1px solid #4a4a4a; }"
      "QMenu::item:selected { background: #4a5a6a; }"
      "QMenu::item:disabled { color: #6a6a6a; }"));
  fileMenu_ = menuBar()->addMenu(Text(texts, kTextMenuFile));
  dockInfo_ = fileMenu_->addAction(Text(texts, kTextMenuDockInformation));
  // This stays disabled until UpdateMenu runs when the menu is first opened.
  dockInfo_->setEnabled(false);
  import_ = fileMenu_->addAction(Text(texts, kTextMenuImportHistory));
  export_ = fileMenu_->addAction(Text(texts, kTextMenuExportHistory));
  fileMenu_->addSeparator();
  saveSettings_ = fileMenu_->addAction(Text(texts, kTextMenuSaveLensSettings));
  loadSettings_ = fileMenu_->addAction(Text(texts, kTextMenuLoadLensSettings));
  saveSettings_->setEnabled(false);
  loadSettings_->setEnabled(false);
  connect(saveSettings_, &QAction::triggered, this, [this] { SaveLensSettings(); });
  connect(loadSettings_, &QAction::triggered, this, [this] { LoadLensSettings(); });
  fileMenu_->addSeparator();
  QAction* exitAction = fileMenu_->addAction(Text(texts, kTextMenuExit));
  connect(exitAction, &QAction::triggered, this, &QWidget::close);
  connect(fileMenu_, &QMenu::aboutToShow, this, [this] { UpdateMenu(); });
  connect(dockInfo_, &QAction::triggered, this, [this] { OpenDockInformation(); });

  // Import and export share one context, and the history list is rebuilt after either, whatever
  // the outcome.
  const auto transfer = [this](bool exporting) {
    records::TransferContext context{run_.State(), ui_, &run_.Dock(),
                                     run_.Lifecycle().Locations()};
    exporting ? records::ExportHistory(context) : records::ImportHistory(context);
    history_->Fill();
  };
  connect(import_, &QAction::triggered, this, [transfer] { transfer(false); });
  connect(export_, &QAction::triggered, this, [transfer] { transfer(true); });

  QMenu* help = menuBar()->addMenu(Text(texts, kTextMenuHelp));
  manual_ = help->addAction(Text(texts, kTextMenuUserManual));
  QAction* manual = manual_;
  const QString manualPath = ManualPath();
  // The manual can appear or vanish while the program runs, so its item is checked each time Help
  // opens. The triggered handler uses the path taken when the menu was built.
  connect(help, &QMenu::aboutToShow, this, [this] { manual_->setEnabled(QFileInfo::exists(ManualPath())); });
  manual->setEnabled(QFileInfo::exists(manualPath));
  connect(manual, &QAction::triggered, this, [this, manualPath] {
    // No viewer for PDF files: the user is told what to install.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(manualPath))) {
      ui_.AskMessage(kMessageInformation, Text(run_.Texts(), kTextNoPdfViewer).toStdString());
    }
  });
  QAction* about = help->addAction(Text(texts, kTextMenuAbout));
  connect(about, &QAction::triggered, this, [this] { CAboutDlg(run_.Texts(), this).exec(); });
  QAction* network = help->addAction(Text(texts, kTextMenuServiceNetwork));
  connect(network, &QAction::triggered, this, [this] {
    const bool japanese = run_.State().config.uiLanguage == 1;
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(japanese ? kServicePageJapanese : kServicePageEnglish)));
  });
}

QString CMainFrame::ManualPath() {
  return QString::fromStdString(JoinPath(GetFolder(kFolderManual), std::string_view(kManualName)));
}

void CMainFrame::OpenDockInformation() {
  DockInformationDialog dialog(*context_, run_.Dock(), this);
  dialog.onChecked = [this] {
    if (auto* lensHome = home_->Screen(0)) lensHome->Refresh();
  };
  // Device loss closes it as if its close button were pressed; the removal seen by the
  // status poll leaves it alone meanwhile.
  ui_.SetPreferenceDialog(&dialog);
  // dialogEndable is false only while the dialog runs, and the preference dialog is unregistered
  // once it closes.
  run_.State().dialogs.dialogEndable = false;
  dialog.exec();
  run_.State().dialogs.dialogEndable = true;
  ui_.SetPreferenceDialog(nullptr);
}

void CMainFrame::UpdateMenu() {
  AppState& st = run_.State();
  dock::DockDevice& dock = run_.Dock();
  const bool converter = dock.deviceKind() == dock::DeviceKind::MountConverter;
  // Dock information needs a ready dock with a mount code other than 0xFF and, on a mount
  // converter, something attached to it.
  dockInfo_->setEnabled(!(converter && !st.session.converterAttached) && dock.IsReady() && st.dockMountCode != 0xFF);
  // Import and export are allowed only while no dock link is ready and the dock kind is not a
  // mount converter.
  const bool noLink = !converter && !dock.IsReady();
  import_->setEnabled(noLink);
  export_->setEnabled(noLink);
  // Saving and loading settings need a customisable lens shown and no sequence running.
  const bool settings = CustomisableLensShown(*context_) && !st.session.sequenceActive;
  saveSettings_->setEnabled(settings);
  loadSettings_->setEnabled(settings);
}

void CMainFrame::SaveLensSettings() {
  // This is checked again here because the menu state was set when the menu opened.
  if (!CustomisableLensShown(*context_)) return;
  const std::optional<std::string> path = ui_.ChooseSettingsFile(true);
  if (!path) return;
  const lens::SettingsSnapshot snapshot = lens::SettingsSnapshot::Of(run_.Model(), "backup");
  DurableFile out(*path);
  // A failed write and a failed commit give the same message.
  if (!out.Write(snapshot.ToJson()) || !out.Commit()) {
    ui_.AskMessage(kMessageInformation, Text(run_.Texts(), kTextSettingsFileNotSaved).toStdString());
  }
}

void CMainFrame::LoadLensSettings() {
  // Unsaved edits of the screen shown would be overwritten: they are asked about first.
  if (!CustomisableLensShown(*context_) || !home_->LeaveShownScreen()) return;
  const std::optional<std::string> path = ui_.ChooseSettingsFile(false);
  if (!path) return;
  const std::optional<std::string> text = ReadFileBytes(*path);
  // An unreadable file and a file that does not parse give the same message.
  const std::optional<lens::SettingsSnapshot> saved = text ? lens::SettingsSnapshot::FromJson(*text) : std::nullopt;
  if (!saved) {
    ui_.AskMessage(kMessageInformation, Text(run_.Texts(), kTextSettingsFileUnreadable).toStdString());
    return;
  }
  // A false result ends here without a message from this function.
  if (!RestoreSavedSettings(*context_, *saved)) return;
  // The screen shown follows what the lens now holds.
  ScreenBase* shown = home_->Screen(home_->CurrentScreen());
  if (shown == nullptr) return;
  try {
    // Edits left on a customisation screen would hide the restored values. An error from the lens
    // model is passed over, and the screen is still refreshed.
    if (auto* screen = dynamic_cast<CustomisationScreen*>(shown)) screen->DropEdits();
  } catch (const lens::LensModelArgumentError&) {
  }
  shown->Refresh();
}

void CMainFrame::closeEvent(QCloseEvent* e) {
  // Closing waits while a modal dialog is open, a sequence runs, or the user keeps unsaved edits.
  if (QApplication::activeModalWidget() != nullptr || run_.State().session.sequenceActive || !home_->LeaveShownScreen()) {
    e->ignore();
    return;
  }
  QMainWindow::closeEvent(e);
}

void CMainFrame::TellIncompleteHistories() {
  // The user is told once per window, even if later events bring more incomplete histories.
  if (incompleteHistoriesTold_) return;
  incompleteHistoriesTold_ = true;
  QStringList paragraphs;
  for (const records::HistoryLoadResult& loaded : run_.Lifecycle().IncompleteHistories()) {
    const bool kept = !loaded.keptPath.empty();
    const QString path = QString::fromStdString(kept ? loaded.keptPath : loaded.path);
    const int textId = kept ? kTextHistoryKept : kTextHistoryLeftAsItWas;
    // Each history gives one paragraph. Its %s is replaced by the kept copy's path when one was
    // kept, and by the history's own path otherwise.
    paragraphs << Text(run_.Texts(), textId).replace(QStringLiteral("%s"), path);
  }
  // Nothing is shown when every history loaded whole.
  if (!paragraphs.isEmpty()) ui_.AskMessage(kMessageInformation, paragraphs.join(QStringLiteral("\n\n")).toStdString());
}

void CMainFrame::showEvent(QShowEvent* e) {
  // Menus added after the window was built (the demo's) keep their letters.
  AssignMnemonics(this);
  QMainWindow::showEvent(e);
}

bool CMainFrame::event(QEvent* e) {
  if (e->type() == DeviceEvent::EventType()) {
    const Event& event = static_cast<DeviceEvent*>(e)->event;
    run_.Controller().HandleEvent(event);
    if (event.message == WM_START_MONITORING) TellIncompleteHistories();
    // Device events stop here, and all other events go on to QMainWindow.
    return true;
  }
  return QMainWindow::event(e);
}

}  // namespace cbx::ui
