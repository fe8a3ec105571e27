/*
 * Picks a distinct Alt letter for each visible CBasicButton in a window. AssignMnemonics starts
 * the taken set from the menu bar's letters, clears hidden buttons, sorts visible ones top to
 * bottom and then left to right, and passes each label to ChooseMnemonic, so earlier buttons win
 * any letter they share with later ones.
 */
#include "ui/controls/Mnemonics.h"

#include <QKeySequence>
#include <QMainWindow>
#include <QMenuBar>
#include <algorithm>
#include <vector>

#include "ui/controls/CBasicButton.h"

namespace cbx::ui {

namespace {

// True at the label's start or after any character that is not a letter or digit; in "Save As",
// index 5 ('A') qualifies.
bool StartsWord(const QString& label, int i) { return i == 0 || !label[i - 1].isLetterOrNumber(); }

int FirstFree(const QString& label, const QSet<QChar>& taken, bool wordStartsOnly) {
  for (int i = 0; i < label.size(); ++i) {
    if (wordStartsOnly && !StartsWord(label, i)) continue;
    // Compared upper-cased, so 'f' counts as taken once 'F' is.
    if (IsMnemonicKey(label[i]) && !taken.contains(label[i].toUpper())) return i;
  }
  return -1;
}

// The menu titles' letters (Alt+F for "&File"), which open their menus from anywhere.
QSet<QChar> MenuLetters(QWidget* window) {
  QSet<QChar> letters;
  auto* main = qobject_cast<QMainWindow*>(window);
  if (main == nullptr || main->menuWidget() == nullptr) return letters;
  for (const QAction* action : main->menuBar()->actions()) {
    const QKeySequence key = QKeySequence::mnemonic(action->text());
    if (!key.isEmpty()) letters.insert(QChar(key[0].key()).toUpper());
  }
  return letters;
}

}  // namespace

bool IsMnemonicKey(QChar c) { return c.isDigit() || (c.isLetter() && c.toUpper() != c.toLower()); }

int ChooseMnemonic(const QString& label, QSet<QChar>& taken) {
  int index = FirstFree(label, taken, true);
  // Fallback pass: for "Open" with O taken, no word start is free, so it returns 1 for 'p'.
  if (index < 0) index = FirstFree(label, taken, false);
  if (index >= 0) taken.insert(label[index].toUpper());
  return index;
}

void AssignMnemonics(QWidget* window) {
  QSet<QChar> taken = MenuLetters(window);
  std::vector<CBasicButton*> shown;
  for (CBasicButton* button : window->findChildren<CBasicButton*>()) {
    if (button->isVisibleTo(window)) {
      shown.push_back(button);
    } else {
      // Hidden buttons neither take a letter nor keep an old one.
      button->SetMnemonic(QChar());
    }
  }
  const auto place = [window](const QWidget* w) { return w->mapTo(window, QPoint(0, 0)); };
  // Stable, so buttons at the same point keep findChildren order.
  std::stable_sort(shown.begin(), shown.end(), [&](const QWidget* a, const QWidget* b) {
    const QPoint pa = place(a), pb = place(b);
    return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
  });
  for (CBasicButton* button : shown) {
    const QString label = button->text();
    const int index = ChooseMnemonic(label, taken);
    button->SetMnemonic(index >= 0 ? label[index].toUpper() : QChar());
  }
}

}  // namespace cbx::ui
