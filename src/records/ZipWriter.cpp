#include "records/ZipWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <limits>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>
#include <utility>

#include "app/FileFaults.h"
#include "app/Utf.h"
#include "records/ZipCipher.h"

// libarchive's zip writer takes no data that is compressed already and runs its traditional
// cipher through a zlib call per byte, so one writer holds one core. minizip (zlib's own zip
// code) frames entries whose data was made elsewhere ("raw"): the workers below deflate and
// encipher each entry on its own, and the writer only puts them in order. minizip's own
// cipher is not used: the packaged one reads zlib's 32-bit CRC table as 64-bit words.

namespace cbx::records {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kReadBytes = 256 * 1024;
// The writer gathers minizip's many small header writes into system writes of this size.
constexpr std::size_t kOutputBufferBytes = 1024 * 1024;
// Entries deflated ahead of the writer hold at most this much file data between them, and a
// file bigger than this is deflated by the writer as it goes: memory stays bounded however
// big the tree or its files.
constexpr std::uint64_t kWindowBytes = std::uint64_t{64} << 20;
// ... and at most this many entries (a tree of tiny files).
constexpr std::size_t kWindowEntries = 4096;
constexpr mode_t kNewFileMode = 0666;  // less the umask, as for any new file
constexpr int kRawDeflateWindowBits = -MAX_WBITS;
constexpr int kDeflateMemoryLevel = 8;
constexpr uLong kMadeByUnix = 3 << 8;
constexpr uLong kZipVersion = 20;
constexpr uLong kUtf8NameFlag = 1 << 11;
constexpr unsigned char kFirstNonAsciiByte = 0x80;
constexpr uLong kDosFolderAttribute = 0x10;
constexpr int kUnixModeShift = 16;
constexpr std::uint64_t kZip32Limit = 0xFFFFFFFFu;
// Extended timestamp extra field: id, data size, flags (modification time present), the time.
constexpr std::uint16_t kTimestampFieldId = 0x5455;
constexpr std::uint16_t kTimestampDataBytes = 5;
constexpr std::uint8_t kTimestampHasModTime = 1;
constexpr std::size_t kWordBytes = 2;
constexpr std::size_t kLongBytes = 4;
constexpr std::size_t kTimestampFieldBytes = 2 * kWordBytes + 1 + kLongBytes;
// DOS dates run from 1980 to 2107.
constexpr int kTmYearBase = 1900;
constexpr int kFirstDosYear = 1980;
constexpr int kLastDosYear = 2107;

Archiver::Result Fail(std::string message) { return {1, std::move(message)}; }

std::string ErrnoText(int error) { return std::generic_category().message(error); }

// ---- the archive file ----

// The archive being written, as minizip's file functions see it. Every system write passes
// the file-fault seam and fails as a full disk would; closing syncs the file, so a finished
// export is on the disk. An abandoned archive takes no more writes and is not synced.
struct ArchiveFile {
  int fd = -1;
  bool abandoned = false;
  int error = 0;  // the first failed write
  std::vector<unsigned char> pending;

  ArchiveFile() = default;
  ArchiveFile(const ArchiveFile&) = delete;
  ArchiveFile& operator=(const ArchiveFile&) = delete;
  ~ArchiveFile() {
    if (fd >= 0) ::close(fd);
  }

  bool Flush() {
    std::size_t done = 0;
    while (error == 0 && done < pending.size()) {
      error = FileStepAllowed(FileStep::kWrite);
      if (error != 0) break;
      const ssize_t written = ::write(fd, pending.data() + done, pending.size() - done);
      if (written >= 0) {
        done += static_cast<std::size_t>(written);
      } else if (errno != EINTR) {
        error = errno;
      }
    }
    pending.clear();
    return error == 0;
  }
};

ArchiveFile& From(voidpf stream) { return *static_cast<ArchiveFile*>(stream); }

voidpf ZCALLBACK OpenArchive(voidpf opaque, const void*, int) { return opaque; }

uLong ZCALLBACK ReadArchive(voidpf, voidpf, void*, uLong) { return 0; }  // never read back

uLong ZCALLBACK WriteArchive(voidpf, voidpf stream, const void* buffer, uLong size) {
  ArchiveFile& file = From(stream);
  if (file.abandoned) return size;
  if (file.error != 0) return 0;
  const auto* bytes = static_cast<const unsigned char*>(buffer);
  file.pending.insert(file.pending.end(), bytes, bytes + size);
  if (file.pending.size() >= kOutputBufferBytes && !file.Flush()) return 0;
  return size;
}

ZPOS64_T ZCALLBACK TellArchive(voidpf, voidpf stream) {
  const ArchiveFile& file = From(stream);
  const off_t at = ::lseek(file.fd, 0, SEEK_CUR);
  if (at < 0) return std::numeric_limits<ZPOS64_T>::max();
  return static_cast<ZPOS64_T>(at) + file.pending.size();
}

long ZCALLBACK SeekArchive(voidpf, voidpf stream, ZPOS64_T offset, int origin) {
  ArchiveFile& file = From(stream);
  if (!file.abandoned && !file.Flush()) return -1;
  const int whence = origin == ZLIB_FILEFUNC_SEEK_SET ? SEEK_SET : origin == ZLIB_FILEFUNC_SEEK_END ? SEEK_END : SEEK_CUR;
  return ::lseek(file.fd, static_cast<off_t>(offset), whence) < 0 ? -1 : 0;
}

int ZCALLBACK CloseArchive(voidpf, voidpf stream) {
  ArchiveFile& file = From(stream);
  if (!file.abandoned && file.Flush()) {
    file.error = FileStepAllowed(FileStep::kSync);
    if (file.error == 0 && ::fsync(file.fd) != 0) file.error = errno;
  }
  if (::close(std::exchange(file.fd, -1)) != 0 && file.error == 0) file.error = errno;
  return file.error == 0 || file.abandoned ? 0 : -1;
}

int ZCALLBACK ArchiveError(voidpf, voidpf stream) { return From(stream).error; }

zlib_filefunc64_def FileFunctions(ArchiveFile& file) {
  zlib_filefunc64_def functions{};
  functions.zopen64_file = OpenArchive;
  functions.zread_file = ReadArchive;
  functions.zwrite_file = WriteArchive;
  functions.ztell64_file = TellArchive;
  functions.zseek64_file = SeekArchive;
  functions.zclose_file = CloseArchive;
  functions.zerror_file = ArchiveError;
  functions.opaque = &file;
  return functions;
}

// ---- entries ----

struct Job {
  std::string name;  // in the archive
  std::string path;  // on the disk
  struct stat info {};
  bool isFile = false;
  bool byWriter = false;  // too big for the window: deflated by the writer as it goes
  // What a worker made of it: the raw Deflate data and the CRC of the file's data.
  std::vector<unsigned char> deflated;
  uLong crc = 0;
  std::string error;
  bool done = false;  // guarded by the workers' mutex

  std::uint64_t Size() const { return isFile ? static_cast<std::uint64_t>(info.st_size) : 0; }
  std::uint64_t WindowShare() const { return byWriter ? 0 : Size(); }
};

class FileReader {
 public:
  explicit FileReader(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {}
  ~FileReader() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;
  bool Opened() const { return fd_ >= 0; }
  // Up to `want` bytes; 0 at the end, -1 on a failed read.
  ssize_t Read(unsigned char* buffer, std::size_t want) {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, want);
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  int fd_;
};

// Reads exactly the file's listed size in pieces, handing each to `use`. A file that shrinks
// while it is read would leave its entry short, so that fails too.
template <typename Use>
bool ReadWhole(const Job& job, std::vector<unsigned char>& buffer, std::string& error, Use use) {
  FileReader in(job.path);
  if (!in.Opened()) {
    error = "cannot read " + job.path + ": " + ErrnoText(errno);
    return false;
  }
  std::uint64_t remaining = job.Size();
  while (remaining > 0) {
    const ssize_t got = in.Read(buffer.data(), static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size())));
    if (got <= 0) {
      error = "cannot read " + job.path + (got < 0 ? ": " + ErrnoText(errno) : ": it shrank");
      return false;
    }
    remaining -= static_cast<std::uint64_t>(got);
    if (!use(buffer.data(), static_cast<std::size_t>(got))) return false;
  }
  return true;
}

// Raw Deflate, as zip stores it, of data fed in pieces; every piece of output goes to `sink`.
class Deflater {
 public:
  Deflater() {
    ready_ = deflateInit2(&z_, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemoryLevel,
                          Z_DEFAULT_STRATEGY) == Z_OK;
  }
  ~Deflater() {
    if (ready_) deflateEnd(&z_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;
  // Ready for a new stream: one deflater serves a worker's every entry.
  bool Reset() { return ready_ && deflateReset(&z_) == Z_OK; }

  // Feeds `size` bytes, or ends the stream; false when zlib or the sink fails.
  template <typename Sink>
  bool Feed(unsigned char* data, std::size_t size, bool finish, Sink sink) {
    z_.next_in = data;
    z_.avail_in = static_cast<uInt>(size);
    for (;;) {
      z_.next_out = out_.data();
      z_.avail_out = static_cast<uInt>(out_.size());
      const int r = deflate(&z_, finish ? Z_FINISH : Z_NO_FLUSH);
      if (r == Z_STREAM_ERROR) return false;
      const std::size_t made = out_.size() - z_.avail_out;
      if (made > 0 && !sink(out_.data(), made)) return false;
      if (finish ? r == Z_STREAM_END : z_.avail_in == 0 && z_.avail_out != 0) return true;
    }
  }

 private:
  z_stream z_{};
  bool ready_ = false;
  std::vector<unsigned char> out_ = std::vector<unsigned char>(kReadBytes);
};

// Deflates the file's data as it is read, handing the output to `sink`; the data's CRC
// comes out in `crc`.
template <typename Sink>
bool DeflateWhole(Deflater& deflater, const Job& job, uLong& crc, std::string& error, Sink sink) {
  if (!deflater.Reset()) {
    error = "out of memory";
    return false;
  }
  std::vector<unsigned char> buffer(kReadBytes);
  crc = crc32(0, nullptr, 0);
  const bool read = ReadWhole(job, buffer, error, [&](unsigned char* data, std::size_t size) {
    crc = crc32(crc, data, static_cast<uInt>(size));
    return deflater.Feed(data, size, false, sink);
  });
  if (read && deflater.Feed(nullptr, 0, true, sink)) return true;
  if (error.empty()) error = "cannot add " + job.path;
  return false;
}

// A worker's part: the entry's whole data as it goes into the archive (the cipher's header
// first when there is a password) and the CRC of the file's data. The header depends on the
// CRC, so the data is enciphered once it is all deflated.
void PrepareEntry(Deflater& deflater, Job& job, const std::optional<std::string>& password) {
  const std::size_t headerBytes = password ? kZipCipherHeaderBytes : 0;
  job.deflated.reserve(headerBytes + compressBound(static_cast<uLong>(job.Size())));
  job.deflated.resize(headerBytes);
  const bool deflated = DeflateWhole(deflater, job, job.crc, job.error, [&](const unsigned char* data, std::size_t size) {
    job.deflated.insert(job.deflated.end(), data, data + size);
    return true;
  });
  if (!deflated) {
    job.deflated = {};
    return;
  }
  if (!password) return;
  std::random_device random;
  ZipCipher cipher(*password);
  const auto header = cipher.Header(static_cast<std::uint32_t>(job.crc), random);
  std::copy(header.begin(), header.end(), job.deflated.begin());
  cipher.Encipher(job.deflated.data() + headerBytes, job.deflated.size() - headerBytes);
}

// Worker threads that deflate the entries ahead of the writer, in order, within the window.
// Every thread is joined when the pool goes, whatever the writer's outcome.
class Compressors {
 public:
  Compressors(std::vector<Job>& jobs, const std::optional<std::string>& password, unsigned count)
      : jobs_(jobs), password_(password) {
    try {
      for (unsigned i = 0; i < count; ++i) threads_.emplace_back([this] { Run(); });
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~Compressors() { Stop(); }
  Compressors(const Compressors&) = delete;
  Compressors& operator=(const Compressors&) = delete;

  // The i-th entry once its worker is done with it; entries are taken in order.
  Job& WaitFor(std::size_t i) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return jobs_[i].done; });
    return jobs_[i];
  }

  // The i-th entry is in the archive: its share of the window is free again.
  void Written(std::size_t i) {
    {
      const std::lock_guard lock(mutex_);
      inFlight_ -= jobs_[i].WindowShare();
      nextToWrite_ = i + 1;
    }
    changed_.notify_all();
  }

 private:
  bool MayTakeNext() const {
    if (stopping_ || nextToTake_ >= jobs_.size()) return true;  // nothing to wait for
    return nextToTake_ - nextToWrite_ < kWindowEntries && inFlight_ + jobs_[nextToTake_].WindowShare() <= kWindowBytes;
  }

  void Run() {
    std::optional<Deflater> deflater;
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return MayTakeNext(); });
        if (stopping_ || nextToTake_ >= jobs_.size()) return;
        i = nextToTake_++;
        inFlight_ += jobs_[i].WindowShare();
      }
      Job& job = jobs_[i];
      if (job.isFile && !job.byWriter) {
        try {
          if (!deflater) deflater.emplace();
          PrepareEntry(*deflater, job, password_);
        } catch (...) {  // out of memory or no random source: the entry fails, the thread goes on
          job.deflated = {};
          job.error = "out of memory";
        }
      }
      {
        const std::lock_guard lock(mutex_);
        job.done = true;
      }
      changed_.notify_all();
    }
  }

  void Stop() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    threads_.clear();  // joins
  }

  std::vector<Job>& jobs_;
  const std::optional<std::string>& password_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t nextToTake_ = 0;
  std::size_t nextToWrite_ = 0;
  std::uint64_t inFlight_ = 0;
  bool stopping_ = false;
  std::vector<std::jthread> threads_;
};

unsigned WorkerCount(std::size_t jobs) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  return static_cast<unsigned>(std::max<std::size_t>(1, std::min<std::size_t>(cores, jobs)));
}

// ---- headers ----

bool NeedsUtf8Flag(const std::string& name) {
  const bool ascii = std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < kFirstNonAsciiByte; });
  return !ascii && SanitizeUtf8(name) == name;
}

void PutLittleEndian(unsigned char* at, std::uint32_t value, std::size_t bytes) {
  constexpr unsigned kBitsPerByte = 8;
  for (std::size_t i = 0; i < bytes; ++i) at[i] = static_cast<unsigned char>(value >> (kBitsPerByte * i));
}

// What every header of the entry carries: its DOS time, its Unix mode and its modification time
// to the second.
struct EntryHeader {
  zip_fileinfo info{};
  std::array<unsigned char, kTimestampFieldBytes> timestamp{};
  uInt timestampBytes = 0;
  uLong flags = 0;
  std::string name;
};

EntryHeader HeaderOf(const Job& job) {
  EntryHeader header;
  header.name = job.isFile ? job.name : job.name + '/';
  header.flags = NeedsUtf8Flag(header.name) ? kUtf8NameFlag : 0;
  std::tm local{};
  const std::time_t mtime = job.info.st_mtime;
  if (::localtime_r(&mtime, &local) != nullptr) {
    const int year = std::clamp(local.tm_year + kTmYearBase, kFirstDosYear, kLastDosYear);
    header.info.tmz_date = {static_cast<uInt>(local.tm_sec), static_cast<uInt>(local.tm_min),
                            static_cast<uInt>(local.tm_hour), static_cast<uInt>(local.tm_mday),
                            static_cast<uInt>(local.tm_mon), static_cast<uInt>(year)};
  }
  header.info.external_fa = (static_cast<uLong>(job.info.st_mode) << kUnixModeShift) | (job.isFile ? 0 : kDosFolderAttribute);
  if (mtime >= 0 && mtime <= std::numeric_limits<std::int32_t>::max()) {
    unsigned char* field = header.timestamp.data();
    PutLittleEndian(field, kTimestampFieldId, kWordBytes);
    field += kWordBytes;
    PutLittleEndian(field, kTimestampDataBytes, kWordBytes);
    field += kWordBytes;
    *field++ = kTimestampHasModTime;
    PutLittleEndian(field, static_cast<std::uint32_t>(mtime), kLongBytes);
    header.timestampBytes = kTimestampFieldBytes;
  }
  return header;
}

// Opens the entry for its data as it goes into the archive: deflated and, with a password,
// enciphered by us; minizip only frames it.
bool OpenEntry(zipFile zip, const Job& job, bool enciphered) {
  const EntryHeader header = HeaderOf(job);
  const int method = job.isFile ? Z_DEFLATED : 0;
  const int level = job.isFile ? Z_DEFAULT_COMPRESSION : 0;
  const int zip64 = job.Size() >= kZip32Limit / 2 ? 1 : 0;  // deflated data may outgrow the file
  const uLong flags = header.flags | (enciphered ? kZipEncryptedFlag : 0);
  return zipOpenNewFileInZip4_64(zip, header.name.c_str(), &header.info, header.timestamp.data(),
                                 header.timestampBytes, header.timestamp.data(), header.timestampBytes, nullptr,
                                 method, level, job.isFile ? 1 : 0, kRawDeflateWindowBits, kDeflateMemoryLevel,
                                 Z_DEFAULT_STRATEGY, nullptr, 0, kMadeByUnix | kZipVersion, flags, zip64) == ZIP_OK;
}

bool WriteData(zipFile zip, const unsigned char* data, std::size_t size) {
  constexpr std::size_t kMostPerCall = std::numeric_limits<unsigned>::max();
  while (size > 0) {
    const std::size_t part = std::min(size, kMostPerCall);
    if (zipWriteInFileInZip(zip, data, static_cast<unsigned>(part)) != ZIP_OK) return false;
    data += part;
    size -= part;
  }
  return true;
}

// A file too big for the window, deflated and enciphered by the writer as it is read. The
// cipher's header needs the CRC before any data, so the file is read twice; a file that
// changes between the two reads fails.
Archiver::Result AddByWriter(zipFile zip, const Job& job, const std::optional<std::string>& password) {
  std::vector<unsigned char> buffer(kReadBytes);
  std::string error;
  uLong crc = crc32(0, nullptr, 0);
  const bool summed = ReadWhole(job, buffer, error, [&](unsigned char* data, std::size_t size) {
    crc = crc32(crc, data, static_cast<uInt>(size));
    return true;
  });
  if (!summed) return Fail(error);
  if (!OpenEntry(zip, job, password.has_value())) return Fail("cannot add " + job.name);
  std::optional<ZipCipher> cipher;
  if (password) {
    std::random_device random;
    cipher.emplace(*password);
    auto header = cipher->Header(static_cast<std::uint32_t>(crc), random);
    if (!WriteData(zip, header.data(), header.size())) return Fail("cannot add " + job.name);
  }
  uLong again = 0;
  Deflater deflater;
  const bool added = DeflateWhole(deflater, job, again, error, [&](unsigned char* data, std::size_t size) {
    if (cipher) cipher->Encipher(data, size);
    return WriteData(zip, data, size);
  });
  if (!added) return Fail(error);
  if (again != crc) return Fail(job.path + " changed while it was added");
  if (zipCloseFileInZipRaw64(zip, job.Size(), crc) != ZIP_OK) return Fail("cannot add " + job.name);
  return {};
}

Archiver::Result AddEntry(zipFile zip, const Job& job, const std::optional<std::string>& password) {
  if (job.byWriter) return AddByWriter(zip, job, password);
  const bool ok = job.isFile ? OpenEntry(zip, job, password.has_value()) &&
                                   WriteData(zip, job.deflated.data(), job.deflated.size()) &&
                                   zipCloseFileInZipRaw64(zip, job.Size(), job.crc) == ZIP_OK
                             : OpenEntry(zip, job, false) && zipCloseFileInZip(zip) == ZIP_OK;
  return ok ? Archiver::Result{} : Fail("cannot add " + job.name);
}

// Every listed file and folder as an entry to make, leaving out the archive itself: it may lie
// inside the folder it is made from and must not swallow itself.
Archiver::Result ListJobs(const fs::path& base, const std::vector<std::string>& names, const struct stat& self,
                          std::vector<Job>& jobs) {
  jobs.reserve(names.size());
  for (const std::string& name : names) {
    Job job;
    job.name = name;
    job.path = (base / name).string();
    if (::lstat(job.path.c_str(), &job.info) != 0) return Fail("cannot read " + job.path);
    if (job.info.st_dev == self.st_dev && job.info.st_ino == self.st_ino) continue;
    job.isFile = S_ISREG(job.info.st_mode);
    if (!job.isFile && !S_ISDIR(job.info.st_mode)) continue;
    job.byWriter = job.Size() > kWindowBytes;
    jobs.push_back(std::move(job));
  }
  return {};
}

// Writes the entries in order as the workers finish them; the first failure ends it.
Archiver::Result AddJobs(zipFile zip, std::vector<Job>& jobs, const ArchiveFile& file,
                         const std::optional<std::string>& password) {
  Compressors workers(jobs, password, WorkerCount(jobs.size()));
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    Job& job = workers.WaitFor(i);
    if (!job.error.empty()) return Fail(job.error);
    const Archiver::Result added = AddEntry(zip, job, password);
    job.deflated = {};
    if (file.error != 0) return Fail("cannot write the archive: " + ErrnoText(file.error));
    if (added.code != 0) return added;
    workers.Written(i);
  }
  return {};
}

}  // namespace

Archiver::Result WriteZip(const std::string& archivePath, const fs::path& base, const std::vector<std::string>& names,
                          const std::optional<std::string>& password) {
  ArchiveFile file;
  file.fd = ::open(archivePath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, kNewFileMode);
  if (file.fd < 0) return Fail("cannot create " + archivePath + ": " + ErrnoText(errno));
  zipFile zip = nullptr;
  auto failAndRemove = [&](Archiver::Result failure) {
    file.abandoned = true;
    if (zip != nullptr) zipClose(zip, nullptr);
    ::unlink(archivePath.c_str());
    return failure;
  };
  struct stat self {};
  if (::fstat(file.fd, &self) != 0) return failAndRemove(Fail("cannot create " + archivePath));
  std::vector<Job> jobs;
  if (Archiver::Result listed = ListJobs(base, names, self, jobs); listed.code != 0) return failAndRemove(listed);

  zlib_filefunc64_def functions = FileFunctions(file);
  zip = zipOpen2_64(archivePath.c_str(), APPEND_STATUS_CREATE, nullptr, &functions);
  if (zip == nullptr) return failAndRemove(Fail("cannot create " + archivePath));
  if (Archiver::Result added = AddJobs(zip, jobs, file, password); added.code != 0) return failAndRemove(added);
  const int closed = zipClose(std::exchange(zip, nullptr), nullptr);
  if (closed != ZIP_OK || file.error != 0) {
    return failAndRemove(Fail("cannot write " + archivePath + ": " + ErrnoText(file.error != 0 ? file.error : EIO)));
  }
  return {};
}

}  // namespace cbx::records
