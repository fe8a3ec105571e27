// The program's push button: three pictures (left cap, stretched middle, right cap) for its
// normal, pressed and hover states in one of six styles, and a label drawn over them.
#pragma once

#include <QAbstractButton>
#include <QImage>
#include <array>

#include "ui/Theme.h"

namespace cbx::ui {

// The six looks of a button, by size.
enum ButtonStyle : int {
  kStyleSmall = 0,             // 165 x 28
  kStyleNormal = 1,            // 145 x 28
  kStyleWide = 2,              // 315 x 28
  kStyleLarge = 3,             // 199 x 64
  kStyleOptionSelected = 4,    // 199 x 64, lit indicator
  kStyleOptionUnselected = 5,  // 199 x 64
};

class CBasicButton : public QAbstractButton {
  Q_OBJECT
 public:
  CBasicButton(int style, const TextItem& label, unsigned format, QWidget* parent);
  void SetLabel(const TextItem& label, unsigned format);
  // The option buttons switch between their selected and unselected looks.
  void SetStyle(int style);
  // Alt+`key` presses the button and the key's letter in the label is underlined; a null key,
  // or a label without that letter, leaves the button without one.
  void SetMnemonic(QChar key);
  QChar Mnemonic() const { return mnemonic_; }
  int Style() const { return style_; }
  static QSize StyleSize(int style);
  // Tests: what a paint would show.
  enum class Look { kNormal, kPressed, kHover };
  Look CurrentLook() const;
  unsigned LabelFormat() const { return format_; }
  QRect LabelRect() const;
  QColor LabelColor() const { return isEnabled() ? label_.color : disabledColor_; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void enterEvent(QEnterEvent*) override;
  void leaveEvent(QEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  // Space, Enter and Return press a button that has the keyboard focus.
  void keyPressEvent(QKeyEvent*) override;

 private:
  void FitLabel();
  void ApplyMnemonic();

  int style_;
  int capWidth_;
  std::array<int, 9> pieces_{};  // normal, pressed, hover: left, middle, right
  TextItem label_;
  QColor disabledColor_;
  unsigned format_;
  QRect customRect_;
  QChar mnemonic_;
  bool tracking_ = false;
  bool clicked_ = false;
};

}  // namespace cbx::ui
