/*
 * Writes a file's new content under a scratch name, buffering small writes, then fsyncs, closes
 * and renames it over the target, syncing the folders so the new name persists. DurableFile keeps
 * the first errno in error_. Once it is set, Write refuses, and Finish or Commit call Abandon,
 * which closes the descriptor and unlinks the scratch file. The expected order is Write any number
 * of times, then Finish or Commit; the destructor abandons anything still open. Writes, fsyncs,
 * renames through RenameDurably and removals through RemoveFile first ask FileStepAllowed, so a
 * planned fault stops that step with its errno.
 */
#include "app/DurableFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

#include "app/FileFaults.h"

namespace cbx {

namespace {

// Large pieces: a history of thousands of records is written in few system calls.
constexpr std::size_t kBufferBytes = 1 << 20;
constexpr mode_t kFileMode = 0644;

std::string FolderOf(const std::string& path) {
  // A bare name's folder is the current one, and a file directly under the root keeps "/" rather
  // than an empty string: "a/b" gives "a", "/x" gives "/".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

bool WriteAllFd(int fd, const char* bytes, std::size_t size, int& error) {
  while (size > 0) {
    // The seam is asked before every write call, so a write that write(2) completes in several
    // short pieces counts as several steps.
    if (const int fault = FileStepAllowed(FileStep::kWrite); fault != 0) {
      error = fault;
      return false;
    }
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0) {
      // Interrupted before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      error = errno;
      return false;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

bool SyncFd(int fd, int& error) {
  if (const int fault = FileStepAllowed(FileStep::kSync); fault != 0) {
    error = fault;
    return false;
  }
  if (::fsync(fd) != 0) {
    error = errno;
    return false;
  }
  return true;
}

// fsync of whatever `path` names, opened with `flags`.
bool SyncPath(const std::string& path, int flags) {
  const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
  if (fd < 0) return false;
  int error = 0;
  const bool ok = SyncFd(fd, error);
  ::close(fd);
  // close may change errno, so the fsync failure's errno is restored after it.
  if (!ok) errno = error;
  return ok;
}

}  // namespace

DurableFile::DurableFile(std::string target, std::string scratch)
    : target_(std::move(target)), scratch_(scratch.empty() ? target_ + ".new" : std::move(scratch)) {
  fd_ = ::open(scratch_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, kFileMode);
  if (fd_ < 0) error_ = errno;
}

DurableFile::~DurableFile() { Abandon(); }

bool DurableFile::Write(const void* data, std::size_t size) {
  if (error_ != 0) return false;
  const char* bytes = static_cast<const char*>(data);
  // Example: with 900 KiB buffered, a 200 KiB write first flushes the 900 KiB and then buffers the
  // 200 KiB. A write of 1 MiB or more goes straight to the descriptor after any flush.
  if (buffer_.size() + size > kBufferBytes && !Flush()) return false;
  if (size >= kBufferBytes) return WriteAllFd(fd_, bytes, size, error_);
  buffer_.append(bytes, size);
  return true;
}

bool DurableFile::Flush() {
  if (buffer_.empty()) return true;
  const bool ok = WriteAllFd(fd_, buffer_.data(), buffer_.size(), error_);
  // The buffer is cleared even on failure; error_ then blocks every later write, so the dropped
  // bytes are never needed.
  buffer_.clear();
  return ok;
}

bool DurableFile::Finish() {
  // With no descriptor and no error kept, as after an earlier Finish or Abandon, finishing again
  // fails with EBADF.
  if (fd_ < 0 && error_ == 0) error_ = EBADF;
  if (error_ == 0 && Flush() && SyncFd(fd_, error_)) {
    const int fd = std::exchange(fd_, -1);
    // The descriptor is -1 after the exchange whatever close returns, so on a close failure
    // Abandon below only unlinks.
    if (::close(fd) != 0) error_ = errno;
  }
  if (error_ != 0) {
    Abandon();
    return false;
  }
  return true;
}

bool DurableFile::Commit() {
  if (!Finish()) return false;
  // Falls back to EIO when errno reads 0, so error_ is never left 0 after a failed rename; Abandon
  // then removes the closed scratch file and leaves the target as it was.
  if (!RenameDurably(scratch_, target_)) error_ = errno != 0 ? errno : EIO;
  if (error_ != 0) {
    Abandon();
    return false;
  }
  return true;
}

void DurableFile::Abandon() {
  // An open descriptor means unfinished content, so that scratch file goes. A closed one is
  // unlinked only after a failure, so the file left by a successful Finish survives destruction.
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
    ::unlink(scratch_.c_str());
  } else if (error_ != 0) {
    ::unlink(scratch_.c_str());
  }
  buffer_.clear();
}

bool WriteFileDurably(const std::string& path, std::string_view bytes) {
  DurableFile file(path);
  return file.Write(bytes) && file.Commit();
}

bool CopyFileDurably(const std::string& from, const std::string& to, bool place) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  DurableFile out(to);
  std::vector<char> buffer(kBufferBytes);
  // A scratch file that did not open stops the copy before any read.
  bool ok = !out.Failed();
  while (ok) {
    const ssize_t got = ::read(in, buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read error ends the loop as a failure; a read of 0 bytes is the end of the file.
      ok = got == 0;
      break;
    }
    ok = out.Write(buffer.data(), static_cast<std::size_t>(got));
  }
  ::close(in);
  if (!ok) {
    out.Abandon();
    return false;
  }
  // With place false, the complete copy stays under the scratch name, `to` + ".new".
  return place ? out.Commit() : out.Finish();
}

bool RenameDurably(const std::string& from, const std::string& to) {
  if (const int fault = FileStepAllowed(FileStep::kRename); fault != 0) {
    errno = fault;
    return false;
  }
  if (std::rename(from.c_str(), to.c_str()) != 0) return false;
  const std::string fromFolder = FolderOf(from);
  const std::string toFolder = FolderOf(to);
  // The new name should reach the disk (a move between folders changes both). Once renamed,
  // the file is in place whatever the sync says: before and after it, either name holds a
  // complete file, so the rename counts as done.
  SyncFolder(toFolder);
  if (fromFolder != toFolder) SyncFolder(fromFolder);
  return true;
}

bool RemoveFile(const std::string& path) {
  if (const int fault = FileStepAllowed(FileStep::kRemove); fault != 0) {
    errno = fault;
    return false;
  }
  // An already missing file returns true, so removing a file twice is not a failure.
  return ::unlink(path.c_str()) == 0 || errno == ENOENT;
}

bool SyncFolder(const std::string& folder) { return SyncPath(folder, O_RDONLY | O_DIRECTORY); }

bool SyncFile(const std::string& path) { return SyncPath(path, O_RDONLY); }

}  // namespace cbx
