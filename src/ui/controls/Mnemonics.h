// Alt+letter for the buttons a window shows. The letters come from the labels in the chosen
// language, so they are picked when a screen is shown rather than written into the texts.
#pragma once

#include <QChar>
#include <QSet>
#include <QString>

class QWidget;

namespace cbx::ui {

// A letter a keyboard can type with Alt: a digit or a letter that has an upper and a lower
// case (Latin, Cyrillic, Greek). Ideographs have no such key.
bool IsMnemonicKey(QChar c);
// Where in `label` the button's letter is: the first free letter that starts a word, else the
// first free letter; -1 when every letter is taken. The chosen letter joins `taken`
// (upper case).
int ChooseMnemonic(const QString& label, QSet<QChar>& taken);
// Gives every button `window` shows a letter of its own, apart from the menu bar's letters
// (when the window has one), in reading order; buttons it does not show lose theirs.
void AssignMnemonics(QWidget* window);

}  // namespace cbx::ui
