// An open stdio file that closes itself, so no path out of a function leaks it.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace cbx {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};

// Owns the file; functions that only use an open file keep taking a plain std::FILE*.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// `path` opened with the fopen `mode`; empty when it cannot be opened.
inline FileHandle OpenFile(const std::string& path, const char* mode) {
  return FileHandle(std::fopen(path.c_str(), mode));
}

// Closes a file that was written. Buffered bytes reach the file only now, so a failed close
// is a failed write; the destructor alone would lose that.
inline bool CloseWrittenFile(FileHandle& file) { return std::fclose(file.release()) == 0; }

}  // namespace cbx
