/*
 * Reads the UTF-16 text and font tables into a TextTable and answers lookups by id. Both loaders
 * clear their list first, split the file into lines and keep only the lines that parse; the rest
 * are skipped. Fonts are made through the optional hooks, retrying with the system face when a
 * face cannot be made. GetText resolves a text's font id against the font list at lookup time, so
 * the two files can be loaded in either order. Each lookup is a linear scan.
 */
#include "app/TextResources.h"


#include "app/FileBytes.h"
#include "app/Utf.h"

namespace cbx {

namespace {

constexpr std::string_view kDefaultSystemFace = "DejaVu Sans";
// Longer face names are cut to this many UTF-16 units before conversion to UTF-8.
constexpr std::size_t kMaxFaceLength = 31;

// Space plus the control range tab through carriage return (tab, newline, vertical tab, form feed,
// return).
bool IsSpace16(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }

int DigitValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'z') return c - u'a' + 10;
  if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
  // 99 is not below any base up to 36, so any non-digit ends the digit loop in ToUnsigned.
  return 99;
}

// The platform's wcstoul with a 32-bit result: leading blanks, a sign, an optional 0x
// for base 16, digits up to the first one that does not fit; overflow gives 0xFFFFFFFF.
std::uint32_t ToUnsigned(std::u16string_view s, int base) {
  std::size_t i = 0;
  while (i < s.size() && IsSpace16(s[i])) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  // The 0x prefix is skipped only when a hex digit follows it, so "0x" alone parses the 0 and
  // stops at x, giving 0.
  if (base == 16 && i + 1 < s.size() && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X') &&
      i + 2 < s.size() && DigitValue(s[i + 2]) < 16) {
    i += 2;
  }
  std::uint64_t value = 0;
  bool overflow = false;
  for (; i < s.size() && DigitValue(s[i]) < base; ++i) {
    value = value * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(DigitValue(s[i]));
    // Once past 32 bits the value is pinned, so "4294967296" returns 0xFFFFFFFF even with a minus
    // sign; without overflow "-1" wraps to 0xFFFFFFFF.
    if (value > 0xFFFFFFFFull) overflow = true;
    if (overflow) value = 0xFFFFFFFFull;
  }
  if (overflow) return 0xFFFFFFFFu;
  auto result = static_cast<std::uint32_t>(value);
  return negative ? static_cast<std::uint32_t>(0u - result) : result;
}

std::size_t FindTab(std::u16string_view line, std::size_t from) { return line.find(u'\t', from); }

std::u16string Unescape(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == u'\\' && i + 1 < text.size() && (text[i + 1] == u't' || text[i + 1] == u'n')) {
      out.push_back(text[i + 1] == u't' ? u'\t' : u'\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<std::u16string>> ReadUtf16Lines(const std::string& path) {
  const std::optional<std::string> file = ReadFileBytes(path);
  if (!file) return std::nullopt;
  std::vector<std::u16string> lines;
  const std::string& bytes = *file;
  std::size_t pos = 0;
  if (bytes.size() >= 2) {
    const auto b0 = static_cast<unsigned char>(bytes[0]);
    const auto b1 = static_cast<unsigned char>(bytes[1]);
    // Either byte-order mark is skipped, but the units below are always assembled low byte first.
    if ((b0 == 0xFF && b1 == 0xFE) || (b0 == 0xFE && b1 == 0xFF)) pos = 2;
  }
  std::u16string line;
  // An odd trailing byte is ignored because a unit needs both bytes.
  for (; pos + 1 < bytes.size(); pos += 2) {
    const auto c = static_cast<char16_t>(static_cast<unsigned char>(bytes[pos]) |
                                         (static_cast<unsigned char>(bytes[pos + 1]) << 8));
    if (c == u'\n') {
      // Turns CRLF endings into plain lines; a file ending in a newline adds no empty last line.
      if (!line.empty() && line.back() == u'\r') line.pop_back();
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) {
    if (line.back() == u'\r') line.pop_back();
    lines.push_back(std::move(line));
  }
  return lines;
}

bool ParseTextLine(std::u16string_view line, CStringItem& item) {
  // The columns are fixed: a 5-character id, a 4-character font id, a 6-character hex colour, then
  // the text from column 18, e.g. "01000\t0001\t000000\tHello". Other lines, such as headers or
  // blank lines, are rejected. Each number is parsed from its column start and stops at the next
  // tab.
  if (FindTab(line, 0) != 5 || FindTab(line, 6) != 10 || FindTab(line, 11) != 17) return false;
  item.id = ToUnsigned(line.substr(0), 10);
  item.fontId = ToUnsigned(line.substr(6), 10);
  item.color = ToUnsigned(line.substr(11), 16);
  item.text = Utf16ToUtf8(Unescape(line.substr(18)));
  return true;
}

// A font line has a 4-character id, a size field and an optional face after a second tab. Any 'b'
// in the size field makes the font bold.
std::optional<FontLine> ParseFontLine(std::u16string_view line) {
  if (FindTab(line, 0) != 4) return std::nullopt;
  FontLine font;
  font.id = ToUnsigned(line, 10);
  const std::size_t tab = FindTab(line, 5);
  const std::u16string_view sizeField =
      tab == std::u16string_view::npos ? line.substr(5) : line.substr(5, tab - 5);
  // With no face, CreateFont fails, so LoadFonts falls back to the system face.
  font.face = tab == std::u16string_view::npos ? std::u16string() : std::u16string(line.substr(tab + 1));
  long size = 0;
  std::size_t i = 0;
  while (i < sizeField.size() && IsSpace16(sizeField[i])) ++i;
  // Digits stop being read once the value reaches 10000.
  for (; i < sizeField.size() && sizeField[i] >= u'0' && sizeField[i] <= u'9' && size < 10000; ++i) {
    size = size * 10 + (sizeField[i] - u'0');
  }
  font.pointSize = static_cast<int>(size);
  font.weight = sizeField.find(u'b') != std::u16string_view::npos ? kFontWeightBold : kFontWeightNormal;
  return font;
}

void TextTable::SetFontHooks(FontHooks hooks) { hooks_ = std::move(hooks); }

std::string TextTable::SystemFace() const {
  return hooks_.systemFaceName ? hooks_.systemFaceName() : std::string(kDefaultSystemFace);
}

bool TextTable::CreateFont(const FontSpec& font) const {
  if (font.face.empty()) return false;
  // Without a createFont hook every non-empty face counts as made.
  return hooks_.createFont ? hooks_.createFont(font) : true;
}

bool TextTable::LoadTexts(const std::string& path) {
  // Cleared before reading, so an unreadable file leaves the table empty and returns false.
  ClearTexts();
  const std::optional<std::vector<std::u16string>> lines = ReadUtf16Lines(path);
  if (!lines) return false;
  for (const auto& line : *lines) {
    CStringItem item;
    if (ParseTextLine(line, item)) texts_.push_back(std::move(item));
  }
  return true;
}

bool TextTable::LoadFonts(const std::string& path) {
  ClearFonts();
  const std::string systemFace = SystemFace();
  const std::optional<std::vector<std::u16string>> lines = ReadUtf16Lines(path);
  if (!lines) return false;
  for (const auto& line : *lines) {
    std::optional<FontLine> parsed = ParseFontLine(line);
    if (!parsed) continue;
    CFontItem item;
    item.id = parsed->id;
    item.font.pointSize = parsed->pointSize;
    item.font.weight = parsed->weight;
    std::u16string& face = parsed->face;
    if (face.size() > kMaxFaceLength) face.resize(kMaxFaceLength);
    item.font.face = Utf16ToUtf8(face);
    // The system-font name is replaced by the hook's face, or DejaVu Sans without a hook.
    if (item.font.face == kSystemFontName) item.font.face = systemFace;
    if (!CreateFont(item.font)) {
      // One more try with the system face; a font that cannot be made even so is skipped.
      item.font.face = systemFace;
      if (!CreateFont(item.font)) continue;
    }
    fonts_.push_back(std::move(item));
  }
  return true;
}

// With duplicate ids the first line loaded wins.
const CStringItem* TextTable::FindItem(std::uint32_t id) const {
  for (const auto& item : texts_) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

const CFontItem* TextTable::FindFont(std::uint32_t id) const {
  for (const auto& item : fonts_) {
    if (item.id == id) return &item;
  }
  return nullptr;
}

bool TextTable::GetText(std::uint32_t id, std::string& text, FontSpec* font,
                        std::uint32_t* color) const {
  const CStringItem* item = FindItem(id);
  if (item == nullptr) return false;
  text = item->text;
  // Font id 0 means the text has no font of its own; an unknown font id also leaves *font
  // untouched, while the colour is always written.
  if (font != nullptr && item->fontId != 0) {
    if (const CFontItem* f = FindFont(item->fontId)) *font = f->font;
  }
  if (color != nullptr) *color = item->color;
  return true;
}

void TextTable::ClearTexts() { texts_.clear(); }
void TextTable::ClearFonts() { fonts_.clear(); }

// Fills each "%s" in turn with the next value, resuming after the inserted text so a "%s" inside a
// value is kept. Surplus values are ignored and surplus markers stay, e.g. "AF speed: %s" with
// {"Smooth"} gives "AF speed: Smooth".
std::string FillPlaceholders(std::string text, std::initializer_list<std::string> values) {
  std::size_t at = 0;
  for (const std::string& value : values) {
    at = text.find("%s", at);
    if (at == std::string::npos) break;
    text.replace(at, 2, value);
    at += value.size();
  }
  return text;
}

// A shared empty table for callers that have none; the function-local static is built once, on
// first use.
const TextTable& EmptyTextTable() {
  static const TextTable kEmpty;
  return kEmpty;
}

}  // namespace cbx
