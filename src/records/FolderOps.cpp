#include "records/FolderOps.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "app/EnsureFolder.h"
#include "app/Folders.h"

namespace cbx::records {

namespace {

namespace fs = std::filesystem;

// ---- removing trees ----
// Trees are removed relative to open folders, one open at a time, so neither their depth nor
// the length of their paths limits what can be removed, and no link inside is ever followed.

constexpr int kFolderOpenFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;

struct FolderLevel {
  std::vector<std::string> names;  // its entries as listed when it was entered
  std::size_t next = 0;            // the next of them to remove
  dev_t device = 0;
  ino_t inode = 0;
};

// Lists the folder open as `fd`, which stays open.
bool ListFolder(int fd, FolderLevel& level) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  level.device = info.st_dev;
  level.inode = info.st_ino;
  const int listing = ::dup(fd);  // the folder stream takes over its descriptor
  if (listing < 0) return false;
  DIR* folder = ::fdopendir(listing);
  if (folder == nullptr) {
    ::close(listing);
    return false;
  }
  while (const dirent* entry = ::readdir(folder)) {
    const std::string_view name(entry->d_name);
    if (name != "." && name != "..") level.names.emplace_back(name);
  }
  ::closedir(folder);
  return true;
}

// The folder above the one open as `fd`, when it is still the folder `expected` was listed
// from; -1 when the tree was moved meanwhile.
int OpenParent(int fd, const FolderLevel& expected) {
  const int parent = ::openat(fd, "..", kFolderOpenFlags);
  struct stat info {};
  if (parent >= 0 && ::fstat(parent, &info) == 0 && info.st_dev == expected.device &&
      info.st_ino == expected.inode) {
    return parent;
  }
  if (parent >= 0) ::close(parent);
  return -1;
}

// Removes a file, a link (never what it points to) or a folder that could not be entered
// (it goes only when empty).
void RemoveEntry(int fd, const std::string& name) {
  if (::unlinkat(fd, name.c_str(), 0) != 0) ::unlinkat(fd, name.c_str(), AT_REMOVEDIR);
}

// Removes everything inside the folder open as `fd`, which it closes, going on past entries
// that cannot be removed. Each folder is entered, emptied and left through "..", so only one
// descriptor is open at any depth.
void RemoveContents(int fd) {
  std::vector<FolderLevel> levels(1);
  if (!ListFolder(fd, levels.back())) {
    ::close(fd);
    return;
  }
  for (;;) {
    FolderLevel& level = levels.back();
    if (level.next < level.names.size()) {
      const std::string& name = level.names[level.next++];
      const int child = ::openat(fd, name.c_str(), kFolderOpenFlags | O_NOFOLLOW);
      FolderLevel inner;
      if (child >= 0 && ListFolder(child, inner)) {
        ::close(std::exchange(fd, child));
        levels.push_back(std::move(inner));
        continue;
      }
      if (child >= 0) ::close(child);
      RemoveEntry(fd, name);
      continue;
    }
    if (levels.size() == 1) break;
    const int parent = OpenParent(fd, levels[levels.size() - 2]);
    ::close(fd);
    levels.pop_back();
    if (parent < 0) return;  // stop rather than remove anything elsewhere
    fd = parent;
    const FolderLevel& up = levels.back();
    ::unlinkat(fd, up.names[up.next - 1].c_str(), AT_REMOVEDIR);
  }
  ::close(fd);
}

// Copies `from` (file or folder) to exactly `to`, merging into and replacing what is there.
bool CopyTree(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(from, ec);
  if (ec) return false;
  if (fs::is_directory(status)) {
    if (!fs::is_directory(to, ec) && !fs::create_directories(to, ec)) return false;
    bool ok = true;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
      ok = CopyTree(it->path(), to / it->path().filename()) && ok;
    }
    return ok && !ec;
  }
  if (!fs::is_regular_file(status)) return true;  // links and devices are not ours to copy
  return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

fs::path TargetFor(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  return fs::is_directory(to, ec) ? to / from.filename() : to;
}

std::string UtcStamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d%02d%02d_%02d%02d%02d%03d", utc.tm_year + 1900, utc.tm_mon + 1,
                utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, static_cast<int>(ms));
  return buffer;
}

}  // namespace

bool DeleteFolderTree(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (path.empty()) return false;
  const int fd = ::open(path.c_str(), kFolderOpenFlags | O_NOFOLLOW);
  if (fd >= 0) {
    RemoveContents(fd);
  } else if (errno == ELOOP || errno == ENOTDIR) {
    // A link (or a file) in the folder's place goes itself; what a link points to stays.
    return ::unlink(path.c_str()) == 0;
  }
  return ::rmdir(path.c_str()) == 0;
}

// The folder itself is the caller's: when it is a link, the folder it points to is emptied.
void EmptyFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), kFolderOpenFlags);
  if (fd >= 0) RemoveContents(fd);
}

int CopyFolder(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) return 1;
  return CopyTree(from, TargetFor(from, to)) ? 0 : 1;
}

int MoveItem(const std::string& from, const std::string& to) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(from, ec))) return 1;
  const fs::path target = TargetFor(from, to);
  if (!fs::exists(target, ec)) {
    fs::rename(from, target, ec);
    if (!ec) return 0;
  }
  // Merging into an existing folder, or moving to another file system: copy, then delete.
  if (!CopyTree(from, target)) return 1;
  if (fs::is_directory(from, ec)) return DeleteFolderTree(from) ? 0 : 1;
  return fs::remove(from, ec) ? 0 : 1;
}

void MoveSubfolders(const std::string& fromFolder, const std::string& toFolder) {
  std::error_code ec;
  std::vector<fs::path> folders;
  for (fs::directory_iterator it(fromFolder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) folders.push_back(it->path());
  }
  for (const auto& folder : folders) MoveItem(folder.string(), toFolder);
}

std::string GetParentFolder(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

std::string GetFileName(const std::string& path) {
  const std::size_t at = path.find_last_of("/\\");
  return at == std::string::npos ? path : path.substr(at + 1);
}

std::string LocalTimeStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32] = "";
  if (localtime_r(&now, &local) != nullptr) std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

std::string FirstFreeName(const std::string& name) {
  std::error_code ec;
  std::string free = name;
  for (int n = 2; fs::exists(fs::symlink_status(free, ec)); ++n) free = name + "-" + std::to_string(n);
  return free;
}

std::string DocumentCopyFolderName(const std::string& downloadsFolder) {
  return JoinPath(JoinPath(downloadsFolder, "ORVANE/ORVANE Calibrix"), "CBXTemp_" + UtcStamp()) + "/";
}

bool CopyDocumentForViewing(const std::string& source, std::string& copyPath, const std::string& downloadsFolder) {
  const std::string folder = DocumentCopyFolderName(downloadsFolder);
  const std::string target = folder + GetFileName(source);
  if (!EnsureFolder(folder)) return false;
  std::error_code ec;
  fs::remove(target, ec);
  if (!fs::copy_file(source, target, fs::copy_options::overwrite_existing, ec) || ec) return false;
  copyPath = target;
  return true;
}

bool DocumentCopyMap::Find(const std::string& source, std::string& copy) const {
  std::lock_guard lock(mutex_);
  const auto it = copies_.find(source);
  if (it == copies_.end()) return false;
  copy = it->second;
  return true;
}

void DocumentCopyMap::Insert(const std::string& source, const std::string& copy) {
  std::lock_guard lock(mutex_);
  copies_[source] = copy;
}

std::vector<std::string> DocumentCopyMap::Copies() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> out;
  for (const auto& [source, copy] : copies_) out.push_back(copy);
  return out;
}

bool DocumentForViewing(DocumentCopyMap& map, const std::string& source, std::string& copyPath,
                        const std::string& downloadsFolder) {
  if (map.Find(source, copyPath)) return true;
  if (!CopyDocumentForViewing(source, copyPath, downloadsFolder)) return false;
  map.Insert(source, copyPath);
  return true;
}

void RemoveRunFolders(const std::string& lensDatabase, const std::string& tempFolder, const DocumentCopyMap& copies) {
  DeleteFolderTree(lensDatabase);
  DeleteFolderTree(tempFolder);
  std::error_code ec;
  for (const auto& copy : copies.Copies()) {
    const std::string folder = GetParentFolder(copy);
    if (fs::is_directory(folder, ec)) DeleteFolderTree(folder);
  }
}

}  // namespace cbx::records
