#include "update/ServerFolder.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <memory>
#include <optional>

namespace cbx::update {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kFileScheme = "file://";

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct PartFree {
  void operator()(char* part) const { curl_free(part); }
};

bool IsUnescaped(unsigned char c) {
  return std::isalnum(c) != 0 || c == '/' || c == '-' || c == '.' || c == '_' || c == '~';
}

// Escapes byte by byte in upper-case hex, so a blank becomes %20 and a two-byte UTF-8 letter
// becomes two escapes. Slashes stay as they are, so the folders are kept.
std::string EscapePath(std::string_view path) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  constexpr unsigned kNibbleBits = 4, kNibbleMask = 0xF;
  std::string out;
  for (const char ch : path) {
    const auto c = static_cast<unsigned char>(ch);
    if (IsUnescaped(c)) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> kNibbleBits]);
      out.push_back(kHex[c & kNibbleMask]);
    }
  }
  return out;
}

// The local path a file:// address names, escapes decoded and dot segments resolved;
// nothing for a malformed address or one on another host.
std::optional<fs::path> PathOfFileUrl(const std::string& url) {
  const std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
  if (!parsed) return std::nullopt;
  // People write folder names with blanks as they are.
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_ALLOW_SPACE) != CURLUE_OK) return std::nullopt;
  char* raw = nullptr;
  if (curl_url_get(parsed.get(), CURLUPART_PATH, &raw, CURLU_URLDECODE) != CURLUE_OK) return std::nullopt;
  const std::unique_ptr<char, PartFree> path(raw);
  // The normalising is only lexical: . and .. are folded without touching the disk, so links are
  // still in place here.
  return fs::path(path.get()).lexically_normal();
}

// With folder /srv/cbx, /srv/cbx/a.ini gives a.ini and counts as inside, while /srv/other gives
// ../other and does not. The folder itself gives . and does not count. An empty result, when no
// relative path exists, also counts as outside.
bool IsInside(const fs::path& folder, const fs::path& path) {
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && *relative.begin() != ".." && relative != ".";
}

}  // namespace

bool IsFolderServer(std::string_view baseUrl) {
  return baseUrl.size() >= kFileScheme.size() &&
         std::equal(kFileScheme.begin(), kFileScheme.end(), baseUrl.begin(),
                    [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

std::string FolderServerUrl(const std::string& address) {
  // Only an address beginning with / is converted; anything else, such as one that already has a
  // scheme, comes back unchanged.
  if (!address.empty() && address.front() == '/') return std::string(kFileScheme) + EscapePath(address);
  return address;
}

// found keeps its initial value when the base address is unusable or names no existing folder. It
// becomes kNoSuchFile once the folder is confirmed but the file address fails any later check.
FolderFile LocateFolderFile(const std::string& baseUrl, const std::string& url) {
  FolderFile result;
  std::error_code ec;
  const std::optional<fs::path> root = PathOfFileUrl(baseUrl);
  if (!root) return result;
  const fs::path folder = fs::canonical(*root, ec);
  if (ec || !fs::is_directory(folder, ec)) return result;
  result.found = FolderFile::Found::kNoSuchFile;
  const std::optional<fs::path> wanted = PathOfFileUrl(url);
  if (!wanted) return result;
  // Links are followed before the path is judged, so that none leads out of the folder.
  const fs::path real = fs::weakly_canonical(*wanted, ec);
  if (ec || !IsInside(folder, real) || !fs::is_regular_file(real, ec)) return result;
  result.found = FolderFile::Found::kFile;
  // The returned address names the resolved path, so a link inside the folder is replaced by its
  // target.
  result.url = std::string(kFileScheme) + EscapePath(real.string());
  return result;
}

}  // namespace cbx::update
