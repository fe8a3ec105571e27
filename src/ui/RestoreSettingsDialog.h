// Restore Earlier Settings (customisation menu): the mounted lens's kept snapshots, newest
// first, each with its time, firmware and what it would change; Restore puts the chosen one
// back after a question.
#pragma once

#include <vector>

#include "lens/SettingsSnapshot.h"
#include "ui/CDialogBase.h"
#include "ui/Theme.h"
#include "ui/screens/ScreenContext.h"

namespace cbx::ui {

class CBasicButton;
class CListCtrlBase;

class RestoreSettingsDialog : public CDialogBase {
  Q_OBJECT
 public:
  RestoreSettingsDialog(ScreenContext& context, QWidget* parent);

  CListCtrlBase* List() const { return list_; }
  CBasicButton* RestoreButton() const { return restore_; }
  CBasicButton* CloseButton() const { return close_; }
  // Chooses a row as a click on it does.
  void Choose(int row);

 protected:
  void paintEvent(QPaintEvent*) override;
  // Enter presses the focused button, else Restore when a row is chosen; Escape closes.
  void keyPressEvent(QKeyEvent*) override;

 private:
  void Fill();
  void OnRestore();

  ScreenContext& context_;
  CListCtrlBase* list_;
  CBasicButton* restore_;
  CBasicButton* close_;
  TextItem heading_;
  std::vector<lens::SettingsSnapshot> kept_;  // newest first, one per row
  int chosen_ = -1;
};

}  // namespace cbx::ui
