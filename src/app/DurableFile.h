// Replacing a file the user would miss: the new content is written beside the old file,
// flushed to the disk with its folder, and only then renamed over it. A failure at any byte
// leaves the old file exactly as it was. Every step passes the file-fault seam.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace cbx {

class DurableFile {
 public:
  // Opens `target` + ".new" (or `scratch` when given) for the new content, replacing a
  // scratch file an interrupted earlier write may have left.
  explicit DurableFile(std::string target, std::string scratch = {});
  ~DurableFile();  // an uncommitted scratch file is removed
  DurableFile(const DurableFile&) = delete;
  DurableFile& operator=(const DurableFile&) = delete;

  bool Write(const void* data, std::size_t size);
  bool Write(std::string_view bytes) { return Write(bytes.data(), bytes.size()); }
  // Flushes, syncs and closes the scratch file, renames it over the target and syncs the
  // folder. False (old target untouched, scratch removed) when any of that fails.
  bool Commit();
  // Flushes, syncs and closes the scratch file and leaves it under its scratch name, for a
  // caller that puts several files in place together.
  bool Finish();
  // Drops the new content; the target stays as it was.
  void Abandon();

  // Hands what was written so far to the file (not yet to the disk).
  bool Flush();

  bool Failed() const { return error_ != 0; }
  int Error() const { return error_; }  // errno of the first failure
  const std::string& ScratchPath() const { return scratch_; }

 private:
  std::string target_;
  std::string scratch_;
  int fd_ = -1;
  int error_ = 0;
  std::string buffer_;
};

// The whole of `bytes` as the new content of `path`, durably.
bool WriteFileDurably(const std::string& path, std::string_view bytes);
// A durable copy of `from` as `to` (replacing it only when complete). With `place` false the
// copy is left complete as `to` + ".new" for the caller to rename.
bool CopyFileDurably(const std::string& from, const std::string& to, bool place = true);
// rename(2) through the fault seam, then a sync of the target's folder; true once renamed.
bool RenameDurably(const std::string& from, const std::string& to);
// unlink(2) through the fault seam; a missing file counts as removed.
bool RemoveFile(const std::string& path);
// fsync of a folder, so the names in it (a rename, a new file) survive a power cut.
bool SyncFolder(const std::string& folder);
// fsync of a written file.
bool SyncFile(const std::string& path);

}  // namespace cbx
