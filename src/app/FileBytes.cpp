/*
 * Reads a whole regular file into a string in 16 KiB pieces. A missing or non-regular path, an
 * open failure or a read error gives nothing, while an empty file gives an empty string.
 */
#include "app/FileBytes.h"

#include <cstdio>
#include <filesystem>

#include "app/FileHandle.h"

namespace cbx {

std::optional<std::string> ReadFileBytes(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  const FileHandle file = OpenFile(path, "rb");
  if (!file) return std::nullopt;
  std::string bytes;
  char buffer[16384];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) bytes.append(buffer, n);
  if (std::ferror(file.get()) != 0) return std::nullopt;
  return bytes;
}

}  // namespace cbx
