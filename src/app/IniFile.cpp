#include "app/IniFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <unordered_set>
#include <vector>

#include "app/DurableFile.h"
#include "app/FileBytes.h"
#include "app/Utf.h"

namespace cbx {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// One line of an INI file, classified.
struct IniLine {
  enum Kind { kOther, kSection, kKey } kind = kOther;
  std::string_view name;                  // section or key name, trimmed
  std::optional<std::string_view> value;  // key value, trimmed; none without '='
};

IniLine ClassifyLine(std::string_view raw) {
  IniLine line;
  std::string_view s = Trim(raw);
  if (s.empty() || s.front() == ';') return line;
  if (s.front() == '[') {
    const std::size_t close = s.rfind(']');
    if (close != std::string_view::npos) {
      line.kind = IniLine::kSection;
      line.name = Trim(s.substr(1, close - 1));
      return line;
    }
  }
  line.kind = IniLine::kKey;
  const std::size_t eq = s.find('=');
  if (eq == std::string_view::npos) {
    line.name = s;
  } else {
    line.name = Trim(s.substr(0, eq));
    line.value = Trim(s.substr(eq + 1));
  }
  return line;
}

// Calls `take` with every line, split at '\n'; each keeps a trailing '\r' if present.
template <class Take>
void ForEachLine(std::string_view text, Take take) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      take(text.substr(start));
      break;
    }
    take(text.substr(start, nl - start));
    start = nl + 1;
  }
}

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  ForEachLine(text, [&lines](std::string_view line) { lines.push_back(line); });
  return lines;
}

std::string_view StripQuotes(std::string_view v) {
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    return v.substr(1, v.size() - 2);
  }
  return v;
}

// Section and key names compare without regard to ASCII letter case.
std::string Folded(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

// A name of the file longer than a lookup name can be never matches one.
bool FitsLookup(std::string_view name) { return name.size() <= kIniNameMaxBytes; }

// Lines hold no line feed, so it cannot occur in a section or key name.
std::string LookupKey(std::string_view foldedSection, std::string_view foldedKey) {
  std::string lookup(foldedSection);
  lookup += '\n';
  lookup += foldedKey;
  return lookup;
}

}  // namespace

IniFile::IniFile(const std::string& path) {
  if (const std::optional<std::string> bytes = ReadFileBytes(path)) {
    std::string_view text = *bytes;
    if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) text.remove_prefix(kUtf8Bom.size());
    Parse(text);
  }
}

// One pass over the lines: only the first section of a name counts, and in it the first
// line of a key, even one without '='.
void IniFile::Parse(std::string_view text) {
  std::unordered_set<std::string> sectionsSeen;
  std::optional<std::string> current;  // folded name of a section being taken
  ForEachLine(text, [&](std::string_view raw) {
    const IniLine line = ClassifyLine(raw);
    if (line.kind == IniLine::kSection) {
      current.reset();
      if (!FitsLookup(line.name)) return;
      std::string folded = Folded(line.name);
      if (sectionsSeen.insert(folded).second) current = std::move(folded);
    } else if (line.kind == IniLine::kKey && current && FitsLookup(line.name)) {
      std::optional<std::string> value;
      if (line.value) value = std::string(CutUtf8(StripQuotes(*line.value), kIniValueMaxBytes));
      values_.try_emplace(LookupKey(*current, Folded(line.name)), std::move(value));
    }
  });
}

std::string IniFile::Value(std::string_view section, std::string_view key, std::string_view defaultValue) const {
  const std::string_view wantSection = Trim(CutUtf8(section, kIniNameMaxBytes));
  const std::string_view wantKey = Trim(CutUtf8(key, kIniNameMaxBytes));
  // The platform reader drops trailing blanks of the default.
  std::string_view value = CutUtf8(defaultValue, kIniNameMaxBytes);
  while (!value.empty() && IsBlank(value.back())) value.remove_suffix(1);

  const auto found = values_.find(LookupKey(Folded(wantSection), Folded(wantKey)));
  if (found != values_.end() && found->second) value = *found->second;
  std::string result = SanitizeUtf8(CutUtf8(value, kIniValueMaxBytes));
  return ReplaceAll(std::move(result), "#replace#", "\n");
}

std::string ReadIniValue(std::string_view section, std::string_view key,
                         std::string_view defaultValue, const std::string& path) {
  return IniFile(path).Value(section, key, defaultValue);
}

namespace {

// Where a key's line is in a section, after the key was looked for and replaced if found.
struct KeyLines {
  std::optional<std::size_t> sectionLine;
  std::optional<std::size_t> lastKeyLine;
  bool replaced = false;
};

// Replaces the first `key` line of `section` with `newLine`, keeping its line end.
KeyLines ReplaceKeyLine(std::vector<std::string>& lines, std::string_view section, std::string_view key,
                        const std::string& newLine) {
  KeyLines found;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const IniLine line = ClassifyLine(lines[i]);
    if (line.kind == IniLine::kSection) {
      if (found.sectionLine) break;
      if (EqualsNoCase(line.name, section)) found.sectionLine = i;
    } else if (line.kind == IniLine::kKey && found.sectionLine) {
      found.lastKeyLine = i;
      if (EqualsNoCase(line.name, key)) {
        const bool hadCr = !lines[i].empty() && lines[i].back() == '\r';
        lines[i] = newLine + (hadCr ? "\r" : "");
        found.replaced = true;
        break;
      }
    }
  }
  return found;
}

// Adds `newLine` after the section's last key, or a new section at the end; true when it
// went after the file's last line.
bool AddKeyLine(std::vector<std::string>& lines, const KeyLines& found, std::string_view section,
                const std::string& newLine, const std::string& eol) {
  const std::string cr = eol == "\r\n" ? "\r" : "";
  if (!found.sectionLine) {
    lines.push_back("[" + std::string(section) + "]" + cr);
    lines.push_back(newLine + cr);
    return true;
  }
  const std::size_t at = (found.lastKeyLine ? *found.lastKeyLine : *found.sectionLine) + 1;
  const bool atEnd = at == lines.size();
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at), newLine + cr);
  return atEnd;
}

}  // namespace

bool WriteIniValue(std::string_view section, std::string_view key, std::string_view value,
                   const std::string& path) {
  std::error_code ec;
  // An existing file that cannot be read must not be replaced by one without its lines.
  std::optional<std::string> existing = ReadFileBytes(path);
  if (!existing && fs::exists(path, ec)) return false;
  std::string original = existing.value_or(std::string());
  std::string_view text = original;
  std::string bom;
  if (text.substr(0, kUtf8Bom.size()) == kUtf8Bom) {
    bom = kUtf8Bom;
    text.remove_prefix(kUtf8Bom.size());
  }
  // Keep the file's own line ending style for the lines we add.
  const std::string eol = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
  const std::string newLine = std::string(key) + "=" + std::string(value);

  std::vector<std::string> lines;
  for (std::string_view raw : SplitLines(text)) lines.emplace_back(raw);
  const KeyLines found = ReplaceKeyLine(lines, section, key, newLine);
  const bool appendedAtEnd = !found.replaced && AddKeyLine(lines, found, section, newLine, eol);

  // A file whose last line had no line break keeps it that way unless we added after it.
  const bool keepOpenEnd = !text.empty() && text.back() != '\n' && !appendedAtEnd;
  std::string out = bom;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    out += lines[i];
    if (i + 1 < lines.size() || !keepOpenEnd) out += "\n";
  }

  const fs::path target(path);
  if (target.has_parent_path()) fs::create_directories(target.parent_path(), ec);
  // Written beside, flushed to the disk and renamed over: a full disk or a crash keeps the
  // user's own lines.
  return WriteFileDurably(path, out);
}

}  // namespace cbx
