// The look every window shares: the theme colours and the text items of String.txt turned
// into what QPainter draws.
#pragma once

#include <functional>

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <cstdint>

#include "app/TextIds.h"
#include "app/TextResources.h"

namespace cbx::ui {

// Colours are stored as 0xBBGGRR (low byte red), as the text files give them.
inline QColor FromBgr(std::uint32_t bgr) { return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF); }

inline const QColor kThemeBase = FromBgr(0x2C2C2C);
inline const QColor kTitleText = FromBgr(0xC8C8C8);
inline const QColor kTitleHighlight = FromBgr(0x42A1E5);

// Drawing flags of a text item: the subset of the platform's text-drawing flags we use.
enum TextFormat : unsigned {
  kFormatLeft = 0,
  kFormatCenter = 1,
  kFormatVCenter = 4,
  kFormatBottom = 8,
  kFormatSingleLine = 32,
  kFormatWordBreak = 16,
  kFormatRight = 2,
  kFormatEndEllipsis = 0x8000,
};

// One line, centred both ways: a button's label, the top bar's title.
inline constexpr unsigned kButtonLabelFormat = kFormatCenter | kFormatVCenter | kFormatSingleLine;

// One text of the text table with its colour and font.
struct TextItem {
  QString text;
  QColor color = kTitleText;
  QFont font;
  // The index of the letter drawn underlined as the control's Alt+letter; -1 for none.
  int mnemonic = -1;
};

// The item with this id; an id the table lacks gives an empty text in the default look.
TextItem LoadTextItem(const TextTable& texts, int id);
// Draws a text with the drawing flags into a rectangle.
void DrawTextItem(QPainter& painter, const QRect& rect, const TextItem& item, unsigned format);
// The keyboard focus on a control: a thin rounded frame in the highlight colour just inside
// its rectangle.
void DrawFocusMark(QPainter& painter, const QRect& rect);
// Told of every text DrawTextItem had to cut: a line cut with an ellipsis, or wrapped lines
// that run out of their rectangle (tests of the translations listen).
using TextCutListener = std::function<void(const QString& text, const QRect& rect)>;
void SetTextCutListener(TextCutListener listener);
// The table's text as a QString.
QString Text(const TextTable& texts, int id);

// Pixels per point of the artwork's second set (<number>@2x.png).
inline constexpr int kDensePictureRatio = 2;
// A PNG resource of the program's artwork by its number; a null image when it is missing
// (painting then skips it). On a screen denser than 1:1 it is the @2x drawing, whose device
// pixel ratio makes it paint at the same size in points; measure it with
// deviceIndependentSize(), cut it in pixels.
const QImage& Png(int id);
// Draws a PNG resource at a point, when it exists.
void DrawPng(QPainter& painter, const QPoint& at, int id);
// Draws a PNG resource stretched over a place, when it exists.
void DrawPng(QPainter& painter, const QRect& place, int id);

}  // namespace cbx::ui
