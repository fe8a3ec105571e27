/*
 * Paints and runs the program's push button. A style index selects, from a fixed table, the size,
 * cap width and nine picture numbers (three per look) that paintEvent draws as left cap, stretched
 * middle and right cap, with the label on top. The label is refitted for the tall styles when
 * label or style changes, and given its Alt shortcut when label or mnemonic changes. The look
 * comes from isDown, clicked_ and the hover flag tracking_.
 */
#include "ui/controls/CBasicButton.h"

#include <QKeyEvent>

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace cbx::ui {

namespace {

struct StyleInfo {
  QSize size;
  int cap;
  std::array<int, 9> pieces;
};

// Styles outside 0..5 fall back to style 0; styles 1 and 2 reuse the small style's pictures.
const StyleInfo& Info(int style) {
  static const StyleInfo kSmall{{165, 28}, 10, {458, 459, 460, 452, 453, 454, 455, 456, 457}};
  static const StyleInfo kStyles[] = {
      kSmall,
      {{145, 28}, 10, kSmall.pieces},
      {{315, 28}, 10, kSmall.pieces},
      {{199, 64}, 10, {467, 468, 469, 461, 462, 463, 464, 465, 466}},
      {{199, 64}, 30, {449, 450, 451, 443, 444, 445, 446, 447, 474}},
      {{199, 64}, 30, {440, 441, 442, 434, 435, 436, 437, 473, 439}},
  };
  return kStyles[style >= 0 && style <= 5 ? style : 0];
}

constexpr std::uint32_t kDisabledLabel = 0x737373;

}  // namespace

QSize CBasicButton::StyleSize(int style) { return Info(style).size; }

CBasicButton::CBasicButton(int style, const TextItem& label, unsigned format, QWidget* parent)
    : QAbstractButton(parent), style_(style), capWidth_(Info(style).cap), pieces_(Info(style).pieces),
      disabledColor_(FromBgr(kDisabledLabel)), format_(format) {
  resize(Info(style).size);
  // Reached with Tab; a click leaves the focus where it was.
  setFocusPolicy(Qt::TabFocus);
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetLabel(label, format);
}

void CBasicButton::SetLabel(const TextItem& label, unsigned format) {
  label_ = label;
  format_ = format;
  setText(label.text);
  // Cleared so FitLabel measures the new text afresh; a wrap rectangle left from a longer label
  // would otherwise stay.
  customRect_ = {};
  FitLabel();
  ApplyMnemonic();
  update();
}

void CBasicButton::SetMnemonic(QChar key) {
  mnemonic_ = key.toUpper();
  ApplyMnemonic();
  update();
}

void CBasicButton::ApplyMnemonic() {
  // The key's letter where it starts a word, else its first place in the label.
  label_.mnemonic = -1;
  // Example: label "Save as" with key 'A': index 1 matches but is inside a word and is kept for
  // now; index 5 starts a word, replaces it and ends the search.
  for (int i = 0; !mnemonic_.isNull() && i < label_.text.size(); ++i) {
    if (label_.text[i].toUpper() != mnemonic_) continue;
    const bool wordStart = i == 0 || !label_.text[i - 1].isLetterOrNumber();
    if (label_.mnemonic < 0 || wordStart) label_.mnemonic = i;
    if (wordStart) break;
  }
  // Set even when there is none: setText makes a mnemonic of any '&' in a label.
  setShortcut(label_.mnemonic < 0 ? QKeySequence() : QKeySequence(QKeyCombination(Qt::AltModifier, Qt::Key(mnemonic_.unicode()))));
}

void CBasicButton::SetStyle(int style) {
  if (style == style_) return;
  style_ = style;
  capWidth_ = Info(style).cap;
  pieces_ = Info(style).pieces;
  resize(Info(style).size);
  customRect_ = {};
  FitLabel();
  update();
}

// The tall styles wrap a label that needs two lines or is too wide for one.
void CBasicButton::FitLabel() {
  // Styles 0 to 2 are one line high and keep the caller's format.
  if (style_ < 3) return;
  const QFontMetrics metrics(label_.font);
  // 191 is the 199-pixel button less 4 pixels on each side, the same span as the rectangles below
  // (x 4 to 195).
  const QRect measured = metrics.boundingRect(QRect(0, 0, 191, 1000), Qt::TextWordWrap, label_.text);
  const int lineHeight = metrics.height();
  const int h = measured.height();
  // Two or more lines are centred vertically: a 30-pixel-high label gives b = 17, so style 3 draws
  // from y 17 to y 52, and styles 4 and 5 start 3 pixels higher.
  if (h >= 2 * lineHeight) {
    const int b = (64 - h) / 2;
    const int top = style_ == 3 ? b : b - 3;
    customRect_ = QRect(QPoint(4, top), QPoint(195, 69 - b));
    format_ = 17;
  } else if (metrics.horizontalAdvance(label_.text) > 191) {
    const int top = style_ == 3 ? 32 - h : 29 - h;
    customRect_ = QRect(QPoint(4, top), QPoint(195, h + 37));
    format_ = 17;
  }
}

CBasicButton::Look CBasicButton::CurrentLook() const {
  // clicked_ keeps the pressed look for as long as the release is being handled.
  if (isDown() || clicked_) return Look::kPressed;
  // The disabled pictures are never loaded: a disabled button looks normal.
  return isEnabled() && tracking_ ? Look::kHover : Look::kNormal;
}

QRect CBasicButton::LabelRect() const {
  // A pressed label shifts one pixel right and down; otherwise the rectangle loses one pixel on
  // the right and bottom.
  QRect r = customRect_.isNull() ? rect().adjusted(4, 0, -4, 0) : customRect_;
  if (CurrentLook() == Look::kPressed) return r.translated(1, 1);
  return r.adjusted(0, 0, -1, -1);
}

void CBasicButton::enterEvent(QEnterEvent*) {
  tracking_ = true;
  repaint();
}

void CBasicButton::leaveEvent(QEvent*) {
  tracking_ = false;
  repaint();
}

void CBasicButton::mouseReleaseEvent(QMouseEvent* e) {
  // The parent handles the click while the button shows its pressed picture.
  clicked_ = true;
  repaint();
  // The base class emits clicked inside this call, so the synchronous repaint before it shows the
  // pressed picture during the parent's handling, and the update after it restores the normal
  // look.
  QAbstractButton::mouseReleaseEvent(e);
  clicked_ = false;
  update();
}

void CBasicButton::keyPressEvent(QKeyEvent* e) {
  const int key = e->key();
  // Auto-repeats are skipped so a held key presses only once; other keys are ignored so they reach
  // the parent.
  if (isEnabled() && !e->isAutoRepeat() && (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)) {
    click();
    return;
  }
  e->ignore();
}

void CBasicButton::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // WA_OpaquePaintEvent promises every pixel is painted, hence the base fill first.
  p.fillRect(rect(), kThemeBase);
  // Look 0, 1 or 2 times 3 picks pieces 0 to 2 (normal), 3 to 5 (pressed) or 6 to 8 (hover).
  const int set = static_cast<int>(CurrentLook()) * 3;
  const auto piece = [&](int k) { return pieces_[static_cast<std::size_t>(set + k)]; };
  const int cap = capWidth_;
  DrawPng(p, QRect(0, 0, cap, height()), piece(0));
  DrawPng(p, QRect(cap, 0, width() - 2 * cap, height()), piece(1));
  DrawPng(p, QRect(width() - cap, 0, cap, height()), piece(2));
  TextItem label = label_;
  if (!isEnabled()) label.color = disabledColor_;
  DrawTextItem(p, LabelRect(), label, format_);
  if (hasFocus()) DrawFocusMark(p, rect());
}

}  // namespace cbx::ui
