#include "records/Archiver.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "app/FileFaults.h"
#include "app/Utf.h"
#include "records/FolderOps.h"
#include "records/ZipWriter.h"

namespace cbx::records {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;
constexpr mode_t kPermissionBits = 0777;
constexpr mode_t kOwnerFilePermissions = 0600;
constexpr mode_t kOwnerFolderPermissions = 0700;
constexpr const char* kStagingPattern = ".extracting-XXXXXX";
// Every file takes at least a block of the disk however little data it holds.
constexpr std::uint64_t kEntryAllowanceBytes = 4096;
// From this libarchive version on, writing a data block answers the bytes written.
constexpr int kFirstVersionAnsweringBytes = 3999000;

// DOS code page 437, bytes 0x80 to 0xFF: what zip tools wrote names in before the UTF-8 flag.
constexpr unsigned char kFirstCp437HighByte = 0x80;
constexpr char16_t kCp437High[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE,
    0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9, 0x00FF, 0x00D6,
    0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA,
    0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB, 0x2591, 0x2592, 0x2593, 0x2502,
    0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510, 0x2514,
    0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F, 0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550,
    0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C,
    0x2588, 0x2584, 0x258C, 0x2590, 0x2580, 0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320,
    0x2321, 0x00F7, 0x2248, 0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

Archiver::Result Fail(std::string message) { return {1, std::move(message)}; }

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// ---- command text ----

struct Token {
  std::string text;
  bool quotedStart = false;  // began inside quotation marks, so never a switch
};

std::optional<std::vector<Token>> Tokenize(std::string_view command) {
  std::vector<Token> tokens;
  Token current;
  bool inToken = false;
  bool inQuotes = false;
  for (char c : command) {
    if (c == '"') {
      if (!inToken) current.quotedStart = true;
      inToken = true;
      inQuotes = !inQuotes;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (inToken) tokens.push_back(std::move(current));
      current = Token{};
      inToken = false;
    } else {
      inToken = true;
      current.text.push_back(c);
    }
  }
  if (inQuotes) return std::nullopt;
  if (inToken) tokens.push_back(std::move(current));
  return tokens;
}

struct Command {
  char verb = 0;  // 'a' or 'x'
  bool zipType = false;
  std::optional<std::string> password;
  std::optional<std::string> outputFolder;
  std::vector<std::string> operands;
};

// Switch names are case-insensitive; their values (password, folder) are taken as written.
std::optional<Command> Parse(const std::string& text, std::string& error) {
  const auto tokens = Tokenize(text);
  if (!tokens || tokens->empty()) {
    error = "empty command or unbalanced quotation marks";
    return std::nullopt;
  }
  Command command;
  const std::string verb = Lower((*tokens)[0].text);
  if (verb == "a" || verb == "x") {
    command.verb = verb[0];
  } else {
    error = "unknown command: " + (*tokens)[0].text;
    return std::nullopt;
  }
  for (std::size_t i = 1; i < tokens->size(); ++i) {
    const Token& token = (*tokens)[i];
    if (token.quotedStart || token.text.empty() || token.text[0] != '-') {
      command.operands.push_back(token.text);
      continue;
    }
    const std::string name = Lower(token.text);
    if (name == "-hide") continue;
    if (name == "-tzip") {
      command.zipType = true;
    } else if (name == "-aoa" && command.verb == 'x') {
      // Overwriting existing files is what extraction does anyway.
    } else if (name.size() > 2 && name[1] == 'p') {
      command.password = token.text.substr(2);
    } else if (name.size() > 2 && name[1] == 'o' && command.verb == 'x') {
      command.outputFolder = token.text.substr(2);
    } else {
      error = "unknown switch: " + token.text;
      return std::nullopt;
    }
  }
  if (command.verb == 'a') {
    if (!command.zipType || command.operands.size() != 3 || command.operands[2] != "*" ||
        command.operands[0].empty() || command.operands[1].empty()) {
      error = "expected: a -tzip [-p<password>] <archive> <folder> *";
      return std::nullopt;
    }
  } else if (command.operands.size() != 1 || command.operands[0].empty() || !command.outputFolder) {
    error = "expected: x <archive> [-p<password>] -o<folder>";
    return std::nullopt;
  }
  return command;
}

// ---- libarchive handles ----

struct ReadHandle {
  archive* a = archive_read_new();
  ~ReadHandle() {
    if (a != nullptr) archive_read_free(a);
  }
  ReadHandle() = default;
  ReadHandle(const ReadHandle&) = delete;
  ReadHandle& operator=(const ReadHandle&) = delete;
};

struct WriteHandle {
  archive* a;
  explicit WriteHandle(archive* handle) : a(handle) {}
  ~WriteHandle() {
    if (a != nullptr) archive_write_free(a);
  }
  WriteHandle(const WriteHandle&) = delete;
  WriteHandle& operator=(const WriteHandle&) = delete;
};

struct FileHandle {
  int fd;
  explicit FileHandle(int descriptor) : fd(descriptor) {}
  ~FileHandle() {
    if (fd >= 0) ::close(fd);
  }
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
};

std::string ErrorText(archive* a, std::string_view what) {
  const char* detail = a != nullptr ? archive_error_string(a) : nullptr;
  std::string text(what);
  if (detail != nullptr) text.append(": ").append(detail);
  return text;
}

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// libarchive gives entry names in the thread's character set. With UTF-8 there, import takes
// names flagged as UTF-8 as they are; the process itself usually runs in the "C" locale.
// Without a UTF-8 locale only ASCII names get through, which is all the program itself makes.
class Utf8NamesScope {
 public:
  Utf8NamesScope() {
    for (const char* name : kUtf8Locales) {
      utf8_ = ::newlocale(LC_CTYPE_MASK, name, locale_t{});
      if (utf8_ != locale_t{}) break;
    }
    if (utf8_ != locale_t{}) previous_ = ::uselocale(utf8_);
  }
  ~Utf8NamesScope() {
    if (utf8_ == locale_t{}) return;
    ::uselocale(previous_);
    ::freelocale(utf8_);
  }
  Utf8NamesScope(const Utf8NamesScope&) = delete;
  Utf8NamesScope& operator=(const Utf8NamesScope&) = delete;

 private:
  static constexpr const char* kUtf8Locales[] = {"C.UTF-8", "en_US.UTF-8"};
  locale_t utf8_{};
  locale_t previous_{};
};

// ---- adding ----

// Every file and folder below base, relative to it with "/" separators, in a stable order.
// Links and special files are left out; a folder that cannot be listed fails the export.
bool ListTree(const fs::path& base, std::vector<std::string>& out) {
  std::error_code ec;
  fs::recursive_directory_iterator it(base, fs::directory_options::none, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (ec) return false;
    if (fs::is_regular_file(status) || fs::is_directory(status)) {
      out.push_back(it->path().lexically_relative(base).generic_string());
    }
  }
  if (ec) return false;
  std::sort(out.begin(), out.end());
  return true;
}

Archiver::Result AddFolder(const std::string& archivePath, std::string folder,
                           const std::optional<std::string>& password) {
  while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\')) folder.pop_back();
  const fs::path base(folder);
  std::error_code ec;
  if (!fs::is_directory(base, ec)) return Fail("not a folder: " + folder);
  std::vector<std::string> names;
  if (!ListTree(base, names)) return Fail("cannot list " + folder);
  return WriteZip(archivePath, base, names, password);
}

// ---- entry names ----

bool IsUtf8(std::string_view text) { return SanitizeUtf8(text) == text; }

std::string FromCp437(std::string_view bytes) {
  std::u16string text;
  text.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    text.push_back(byte < kFirstCp437HighByte ? char16_t{byte} : kCp437High[byte - kFirstCp437HighByte]);
  }
  return Utf16ToUtf8(text);
}

// The entry's name in UTF-8. libarchive gives names flagged as UTF-8 as they are; the others
// come as stored, in the DOS code page, unless they are valid UTF-8: our earlier exports wrote
// UTF-8 without setting the flag.
std::optional<std::string> EntryName(archive_entry* entry) {
  const char* raw = archive_entry_pathname(entry);
  if (raw == nullptr) raw = archive_entry_pathname_utf8(entry);
  if (raw == nullptr) return std::nullopt;
  const std::string_view name(raw);
  return IsUtf8(name) ? std::string(name) : FromCp437(name);
}

// The name as a relative path below the output folder, or nothing when the entry could write
// outside it. "\" counts as a separator too: archives made on Windows use it.
std::optional<std::string> SafeRelativeName(std::string name) {
  std::replace(name.begin(), name.end(), '\\', '/');
  if (name.empty() || name[0] == '/') return std::nullopt;
  if (name.size() >= 2 && name[1] == ':') return std::nullopt;  // drive letter
  std::string out;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    const std::string_view part(name.data() + start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") {
      if (!out.empty()) out.push_back('/');
      out.append(part);
    }
    start = end + 1;
  }
  if (out.empty()) return std::nullopt;
  return out;
}

// What the output folder's file system takes: names of at most nameMax bytes and paths
// shorter than pathMax bytes. Entries are written below the staging folder, whose path is
// what counts; a longer tree could never be removed by path again.
struct NameLimits {
  std::size_t nameMax = NAME_MAX;
  std::size_t pathMax = PATH_MAX;
  std::string staging;
};

NameLimits LimitsFor(const fs::path& outputFolder, std::string staging) {
  NameLimits limits;
  limits.staging = std::move(staging);
  const long nameMax = ::pathconf(outputFolder.c_str(), _PC_NAME_MAX);
  if (nameMax > 0) limits.nameMax = static_cast<std::size_t>(nameMax);
  const long pathMax = ::pathconf(outputFolder.c_str(), _PC_PATH_MAX);
  if (pathMax > 0) limits.pathMax = std::min(limits.pathMax, static_cast<std::size_t>(pathMax));
  return limits;
}

bool Fits(const std::string& name, const NameLimits& limits) {
  if (limits.staging.size() + 1 + name.size() >= limits.pathMax) return false;
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string::npos) end = name.size();
    if (end - start > limits.nameMax) return false;
    start = end + 1;
  }
  return true;
}

// ---- extracting ----

bool IsPlainEntry(archive_entry* entry) {
  const auto type = archive_entry_filetype(entry);
  return (type == AE_IFREG || type == AE_IFDIR) && archive_entry_hardlink(entry) == nullptr &&
         archive_entry_symlink(entry) == nullptr;
}

struct CheckedEntry {
  std::string name;  // relative to the staging folder
  bool isFile = false;
  std::uint64_t declared = 0;  // the size the archive states
};

// The entry as it will be written, or why it is refused.
std::optional<CheckedEntry> CheckEntry(archive_entry* entry, const NameLimits& limits, std::string& refusal) {
  const auto decoded = EntryName(entry);
  const auto name = decoded ? SafeRelativeName(*decoded) : std::nullopt;
  if (!name || !IsPlainEntry(entry)) {
    refusal = "refused entry: " + decoded.value_or("?");
    return std::nullopt;
  }
  if (!Fits(*name, limits)) {
    refusal = "name too long for the output folder: " + *name;
    return std::nullopt;
  }
  CheckedEntry checked{*name, archive_entry_filetype(entry) == AE_IFREG, 0};
  const bool sized = archive_entry_size_is_set(entry) != 0 && archive_entry_size(entry) >= 0;
  if (checked.isFile && !sized) {
    refusal = "no size stated for " + *name;
    return std::nullopt;
  }
  if (sized) checked.declared = static_cast<std::uint64_t>(archive_entry_size(entry));
  return checked;
}

// Archives are read through their central directory, which states every entry's size before
// any data is read. Each pass starts again from the start of the same open file.
bool OpenForReading(archive* a, int fd, const std::optional<std::string>& password) {
  return ::lseek(fd, 0, SEEK_SET) == 0 && archive_read_support_format_zip_seekable(a) == ARCHIVE_OK &&
         (!password || archive_read_add_passphrase(a, password->c_str()) == ARCHIVE_OK) &&
         archive_read_open_fd(a, fd, kBlockBytes) == ARCHIVE_OK;
}

Archiver::Result FitsOnDisk(std::uint64_t needed, std::optional<std::uint64_t> freeBytes) {
  if (!freeBytes) return Fail("cannot tell the free space of the output folder");
  if (*freeBytes < kExtractFreeSpaceMarginBytes || needed > *freeBytes - kExtractFreeSpaceMarginBytes) {
    return Fail("not enough free space for the archive's content");
  }
  return {};
}

// Reads header after header and hands each acceptable entry to `visit`; the first refused
// entry, damaged header or failed visit ends the walk.
template <typename Visit>
Archiver::Result ForEachEntry(archive* a, const NameLimits& limits, Visit visit) {
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) return {};
    if (r < ARCHIVE_WARN) return Fail(ErrorText(a, "damaged archive"));
    std::string refusal;
    const auto checked = CheckEntry(entry, limits, refusal);
    if (!checked) return Fail(refusal);
    if (Archiver::Result done = visit(entry, *checked); done.code != 0) return done;
  }
}

// The first pass reads the headers only: every entry must be acceptable and all of them must
// fit on the disk before anything is written.
Archiver::Result CheckArchive(int fd, const std::optional<std::string>& password, const NameLimits& limits,
                              std::optional<std::uint64_t> freeBytes) {
  ReadHandle reader;
  archive* a = reader.a;
  if (a == nullptr) return Fail("out of memory");
  if (!OpenForReading(a, fd, password)) return Fail(ErrorText(a, "cannot open the archive"));
  std::uint64_t declared = 0;
  std::uint64_t entries = 0;
  const Archiver::Result walked = ForEachEntry(a, limits, [&](archive_entry*, const auto& checked) {
    declared += checked.declared;
    ++entries;
    if (declared > kMaxExtractBytes) return Fail("the archive's content is too large");
    if (archive_read_data_skip(a) != ARCHIVE_OK) return Fail(ErrorText(a, "damaged archive"));
    return Archiver::Result{};
  });
  if (walked.code != 0) return walked;
  return FitsOnDisk(declared + entries * kEntryAllowanceBytes, freeBytes);
}

// libarchive 3 answers a data block written in full with ARCHIVE_OK, later versions with its
// size. A write the disk refused (a full disk) comes back as a mere warning.
bool WroteWholeBlock(la_ssize_t result, std::size_t size) {
  if constexpr (ARCHIVE_VERSION_NUMBER < kFirstVersionAnsweringBytes) return result == ARCHIVE_OK;
  return result == static_cast<la_ssize_t>(size);
}

// Copies the entry's data to the disk. The disk writer would make the file as long as the
// header says, so the size is checked against the data instead: data beyond the stated size
// (a zip bomb whose header lies) stops before it is written, and data short of it fails.
Archiver::Result CopyData(archive* a, archive* disk, const CheckedEntry& checked) {
  const void* block = nullptr;
  std::size_t size = 0;
  la_int64_t offset = 0;
  std::uint64_t written = 0;
  int d = ARCHIVE_OK;
  while ((d = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
    const std::uint64_t end = static_cast<std::uint64_t>(offset) + size;
    if (offset < 0 || end > checked.declared) return Fail("damaged archive: " + checked.name + " outgrows its size");
    if (const int fault = FileStepAllowed(FileStep::kWrite); fault != 0) {
      return Fail("cannot write " + checked.name + ": " + ErrnoText(fault));
    }
    if (!WroteWholeBlock(archive_write_data_block(disk, block, size, offset), size)) {
      return Fail(ErrorText(disk, "cannot write " + checked.name));
    }
    written = std::max(written, end);
  }
  if (d != ARCHIVE_EOF) return Fail(ErrorText(a, "cannot read " + checked.name));
  if (written != checked.declared) return Fail("damaged archive: size of " + checked.name + " differs from its data");
  return {};
}

Archiver::Result ExtractEntry(archive* a, archive* disk, archive_entry* entry, const CheckedEntry& checked,
                              const NameLimits& limits) {
  archive_entry_unset_size(entry);
  archive_entry_set_pathname(entry, (limits.staging + '/' + checked.name).c_str());
  // Extracted files must stay replaceable and removable by a later import.
  archive_entry_set_perm(entry, (archive_entry_perm(entry) & kPermissionBits) |
                                    (checked.isFile ? kOwnerFilePermissions : kOwnerFolderPermissions));
  if (archive_write_header(disk, entry) != ARCHIVE_OK) return Fail(ErrorText(disk, "cannot create " + checked.name));
  if (checked.isFile) {
    if (Archiver::Result copied = CopyData(a, disk, checked); copied.code != 0) return copied;
  } else if (checked.declared != 0) {
    return Fail("damaged archive: folder " + checked.name + " states a size");
  }
  if (archive_write_finish_entry(disk) != ARCHIVE_OK) return Fail(ErrorText(disk, "cannot write " + checked.name));
  return {};
}

// A disk writer for the staging folder. Entry names are made absolute below it, so the
// absolute-path guard cannot be used; the link and ".." guards still stop anything that
// slipped past the name check.
archive* NewDiskWriter() {
  archive* disk = archive_write_disk_new();
  if (disk != nullptr) {
    archive_write_disk_set_options(disk, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                             ARCHIVE_EXTRACT_SECURE_NODOTDOT);
  }
  return disk;
}

// What the extraction workers share: the next entry nobody has taken yet, and the first
// failure, which stops the others at their next entry.
struct ExtractionWork {
  std::atomic<std::size_t> nextEntry{0};
  std::atomic<bool> failed{false};
  std::mutex mutex;
  Archiver::Result firstFailure;

  void Report(Archiver::Result failure) {
    const std::lock_guard lock(mutex);
    if (!failed.exchange(true)) firstFailure = std::move(failure);
  }
};

// One worker: its own reader over the archive walks every header and extracts the entries it
// takes, in archive order, passing over the data of those that others took.
Archiver::Result ExtractShare(const std::string& archivePath, const std::optional<std::string>& password,
                              const NameLimits& limits, archive* disk, ExtractionWork& work) {
  const Utf8NamesScope utf8Names;  // the locale that decodes names is the thread's own
  const FileHandle archiveFile(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  ReadHandle reader;
  archive* a = reader.a;
  if (a == nullptr) return Fail("out of memory");
  if (archiveFile.fd < 0 || !OpenForReading(a, archiveFile.fd, password)) {
    return Fail(ErrorText(a, "cannot open the archive"));
  }
  std::size_t index = 0;
  std::size_t taken = work.nextEntry.fetch_add(1);
  return ForEachEntry(a, limits, [&](archive_entry* entry, const auto& checked) {
    if (work.failed) return Fail("stopped");
    if (index++ != taken) {
      if (archive_read_data_skip(a) != ARCHIVE_OK) return Fail(ErrorText(a, "damaged archive"));
      return Archiver::Result{};
    }
    taken = work.nextEntry.fetch_add(1);
    return ExtractEntry(a, disk, entry, checked, limits);
  });
}

unsigned ExtractionWorkers() { return std::max(1u, std::thread::hardware_concurrency()); }

// The second pass, into the staging folder, with an entry per worker at a time: every entry
// must still be acceptable, its data must read back intact (password, checksums) and every
// write must succeed; the first failure ends it. The disk writers are closed (folder times
// set) only when every worker is done and joined.
Archiver::Result ExtractInto(const std::string& archivePath, const std::optional<std::string>& password,
                             const NameLimits& limits) {
  std::deque<WriteHandle> disks;
  for (unsigned i = 0; i < ExtractionWorkers(); ++i) {
    if (disks.emplace_back(NewDiskWriter()).a == nullptr) return Fail("out of memory");
  }
  ExtractionWork work;
  {
    std::vector<std::jthread> workers;
    for (WriteHandle& disk : disks) {
      workers.emplace_back([&, a = disk.a] {
        try {
          if (Archiver::Result share = ExtractShare(archivePath, password, limits, a, work); share.code != 0) {
            work.Report(std::move(share));
          }
        } catch (...) {
          work.Report(Fail("out of memory"));
        }
      });
    }
  }
  if (work.failed) return work.firstFailure;
  for (WriteHandle& disk : disks) {
    if (archive_write_close(disk.a) != ARCHIVE_OK) return Fail(ErrorText(disk.a, "cannot finish extraction"));
  }
  return {};
}

// Moves everything below `from` into `to`: files replace files of the same name, folders merge
// with folders. Both lie on one file system, so each move is a rename.
Archiver::Result MoveInto(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  std::vector<fs::path> entries;
  for (const fs::directory_entry& e : fs::directory_iterator(from, ec)) entries.push_back(e.path());
  if (ec) return Fail("cannot list " + from.string());
  for (const fs::path& source : entries) {
    const fs::path target = to / source.filename();
    const bool folder = fs::is_directory(fs::symlink_status(source, ec));
    if (folder && fs::is_directory(fs::symlink_status(target, ec))) {
      if (Archiver::Result moved = MoveInto(source, target); moved.code != 0) return moved;
      continue;
    }
    if (fs::is_directory(fs::symlink_status(target, ec))) return Fail("a folder stands where " + target.string() + " goes");
    fs::rename(source, target, ec);
    if (ec) return Fail("cannot put " + target.string() + " in place: " + ec.message());
  }
  return {};
}

// Everything is extracted once into a staging folder beside the files it replaces and moved
// into place only when the whole archive has proved good: a bad archive writes nothing, and
// one that cannot be written at all is refused before the staging folder exists.
Archiver::Result ExtractChecked(const std::string& archivePath, const fs::path& outputFolder,
                                const std::optional<std::string>& password, FreeSpaceProbe freeSpace) {
  const FileHandle archiveFile(::open(archivePath.c_str(), O_RDONLY | O_CLOEXEC));
  if (archiveFile.fd < 0) return Fail("cannot open " + archivePath + ": " + ErrnoText(errno));
  std::string staging = (outputFolder / kStagingPattern).string();
  NameLimits limits = LimitsFor(outputFolder, staging);
  const auto freeBytes = freeSpace != nullptr ? freeSpace(outputFolder.string()) : std::nullopt;
  if (Archiver::Result checked = CheckArchive(archiveFile.fd, password, limits, freeBytes); checked.code != 0) {
    return checked;
  }
  if (mkdtemp(staging.data()) == nullptr) return Fail("cannot create a folder in " + outputFolder.string());
  limits.staging = staging;  // of the same length as the pattern the names were checked with
  Archiver::Result result = ExtractInto(archivePath, password, limits);
  if (result.code == 0) result = MoveInto(staging, outputFolder);
  DeleteFolderTree(staging);
  return result;
}

Archiver::Result Extract(const std::string& archivePath, const std::string& folder,
                         const std::optional<std::string>& password, FreeSpaceProbe freeSpace) {
  std::error_code ec;
  const bool folderExisted = fs::exists(folder, ec);
  fs::create_directories(folder, ec);
  const fs::path outputFolder = fs::canonical(folder, ec);
  if (ec || !fs::is_directory(outputFolder, ec)) return Fail("no output folder: " + folder);
  Archiver::Result result = ExtractChecked(archivePath, outputFolder, password, freeSpace);
  if (result.code != 0 && !folderExisted) fs::remove(outputFolder, ec);  // only if still empty
  return result;
}

std::string Quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace

std::optional<std::uint64_t> FreeSpaceOf(const std::string& folder) {
  struct statvfs info {};
  if (::statvfs(folder.c_str(), &info) != 0) return std::nullopt;
  return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
}

Archiver::Result Archiver::Run(const std::string& commandText) {
  try {
    if (commandText.size() > kMaxCommandBytes) return Fail("command text too long");
    std::string error;
    const auto command = Parse(commandText, error);
    if (!command) return Fail(error);
    if (command->password && command->password->empty()) return Fail("empty password");
    const Utf8NamesScope utf8Names;
    if (command->verb == 'a') return AddFolder(command->operands[0], command->operands[1], command->password);
    return Extract(command->operands[0], *command->outputFolder, command->password, freeSpace_);
  } catch (...) {  // out of memory; the command simply fails
    return Fail("out of memory");
  }
}

std::string ExportCommand(const std::string& archivePath, const std::string& lensDatabaseFolder) {
  if (archivePath.find('"') != std::string::npos || lensDatabaseFolder.find('"') != std::string::npos) return {};
  if (archivePath.empty() || lensDatabaseFolder.empty()) return {};
  std::string folder = lensDatabaseFolder;
  if (folder.back() != '/') folder.push_back('/');
  return "a -tzip -hide -p" + std::string(kHistoryZipPassword) + " " + Quoted(archivePath) + " " +
         Quoted(folder) + " *";
}

std::string ImportCommand(const std::string& tmpArchivePath, const std::string& lensDatabaseFolder) {
  if (tmpArchivePath.empty() || lensDatabaseFolder.empty()) return {};
  if (tmpArchivePath.find('"') != std::string::npos || lensDatabaseFolder.find('"') != std::string::npos) return {};
  return "x " + Quoted(tmpArchivePath) + " -hide -p" + std::string(kHistoryZipPassword) + " -aoa -o" +
         Quoted(lensDatabaseFolder);
}

}  // namespace cbx::records
