#include "ui/Theme.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <algorithm>
#include <map>
#include <mutex>
#include <utility>

namespace cbx::ui {

TextItem LoadTextItem(const TextTable& texts, int id) {
  TextItem item;
  item.font = QFont(QStringLiteral("DejaVu Sans"), 10);
  std::string text;
  FontSpec font;
  std::uint32_t color = 0;
  if (!texts.GetText(static_cast<std::uint32_t>(id), text, &font, &color)) return item;
  item.text = QString::fromStdString(text);
  if (color != 0) item.color = FromBgr(color);
  if (!font.face.empty()) {
    item.font = QFont(QString::fromStdString(font.face));
    if (font.pointSize > 0) item.font.setPointSize(font.pointSize);
    item.font.setBold(font.weight >= kFontWeightBold);
  }
  return item;
}

QString Text(const TextTable& texts, int id) {
  std::string text;
  texts.GetText(static_cast<std::uint32_t>(id), text);
  return QString::fromStdString(text);
}

namespace {
TextCutListener& CutListener() {
  static TextCutListener listener;
  return listener;
}


// Cut: shortened with an ellipsis, wider than its place, or more lines than its place holds
// (a line may run a quarter of its height over, as the descent of a line in a tight box does).
bool IsCut(const QFontMetrics& metrics, const QRect& rect, int flags, const QString& shown, const QString& full) {
  if (shown != full) return true;
  const QRect needed = metrics.boundingRect(rect, flags, shown);
  if (needed.width() > rect.width()) return true;
  const int line = std::max(1, metrics.lineSpacing());
  const int lines = (needed.height() + line / 2) / line;
  const int room = std::max(1, (rect.height() + line / 4) / line);
  return lines > room;
}
}  // namespace

void SetTextCutListener(TextCutListener listener) { CutListener() = std::move(listener); }

namespace {
// The text as the painter's mnemonic drawing reads it: '&' before the underlined letter, and
// every '&' of the text itself doubled.
QString WithMnemonicMark(const QString& text, int index) {
  QString marked;
  for (int i = 0; i < text.size(); ++i) {
    if (i == index) marked += QLatin1Char('&');
    marked += text[i];
    if (text[i] == QLatin1Char('&')) marked += QLatin1Char('&');
  }
  return marked;
}
}  // namespace

void DrawTextItem(QPainter& painter, const QRect& rect, const TextItem& item, unsigned format) {
  if (item.text.isEmpty()) return;
  const QFontMetrics metrics(item.font);
  // A single line too wide for its place is drawn from the left and cut with an ellipsis.
  if ((format & kFormatSingleLine) && metrics.horizontalAdvance(item.text) > rect.width()) {
    format = (format & ~(kFormatCenter | kFormatRight)) | kFormatEndEllipsis;
  }
  int flags = 0;
  flags |= (format & kFormatCenter) ? Qt::AlignHCenter : (format & kFormatRight) ? Qt::AlignRight : Qt::AlignLeft;
  flags |= (format & kFormatVCenter) ? Qt::AlignVCenter : (format & kFormatBottom) ? Qt::AlignBottom : Qt::AlignTop;
  if (format & kFormatWordBreak) flags |= Qt::TextWordWrap;
  QString text = item.text;
  if (format & kFormatEndEllipsis) text = metrics.elidedText(text, Qt::ElideRight, rect.width());
  if (CutListener() && IsCut(metrics, rect, flags, text, item.text)) CutListener()(item.text, rect);
  painter.save();
  painter.setRenderHint(QPainter::TextAntialiasing);
  painter.setFont(item.font);
  painter.setPen(item.color);
  if (item.mnemonic >= 0 && item.mnemonic < item.text.size() && text == item.text) {
    painter.drawText(rect, flags | Qt::TextShowMnemonic, WithMnemonicMark(text, item.mnemonic));
  } else {
    painter.drawText(rect, flags, text);
  }
  painter.restore();
}

void DrawFocusMark(QPainter& painter, const QRect& rect) {
  constexpr int kInset = 2;
  constexpr qreal kRadius = 3;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(kTitleHighlight, 1.5));
  painter.setBrush(Qt::NoBrush);
  painter.drawRoundedRect(QRectF(rect.adjusted(kInset, kInset, -kInset, -kInset)), kRadius, kRadius);
  painter.restore();
}

namespace {
// The picture for screens of that density: the @2x drawing on any screen denser than 1:1
// (a 1.5 screen scales it down, which stays sharper than scaling the 1x one up), else the 1x.
QImage LoadPng(int id, bool dense) {
  if (dense) {
    QImage image(QStringLiteral(":/images/%1@%2x.png").arg(id).arg(kDensePictureRatio));
    if (!image.isNull()) {
      image.setDevicePixelRatio(kDensePictureRatio);
      return image;
    }
  }
  return QImage(QStringLiteral(":/images/%1.png").arg(id));
}
}  // namespace

const QImage& Png(int id) {
  // Loaded once: the pictures are small and every screen paints them often.
  static std::map<std::pair<int, bool>, QImage> cache;
  static std::mutex mutex;
  const bool dense = qApp != nullptr && qApp->devicePixelRatio() > 1.0;
  std::lock_guard lock(mutex);
  const auto key = std::make_pair(id, dense);
  auto it = cache.find(key);
  if (it == cache.end()) it = cache.emplace(key, LoadPng(id, dense)).first;
  return it->second;
}

void DrawPng(QPainter& painter, const QPoint& at, int id) {
  const QImage& image = Png(id);
  if (image.isNull()) return;
  DrawPng(painter, QRect(at, image.deviceIndependentSize().toSize()), id);
}

void DrawPng(QPainter& painter, const QRect& place, int id) {
  const QImage& image = Png(id);
  if (image.isNull()) return;
  // A picture drawn for another density than the screen's is smoothed, not sampled: a 2x
  // picture on a 1.5 screen would otherwise lose every fourth row.
  const QPaintDevice* device = painter.device();
  const bool rescaled = device != nullptr && device->devicePixelRatio() != image.devicePixelRatio();
  painter.save();
  if (rescaled) painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(place, image);
  painter.restore();
}

}  // namespace cbx::ui
