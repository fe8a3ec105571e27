// Zips built with libarchive directly, so they can hold entries our own export never makes.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cbx::records {

inline const std::string kZipFixturePassword = "HrTavelQsULnx";

struct ZipEntry {
  std::string name;
  mode_t type = AE_IFREG;
  std::string content;  // link target for symbolic links
};

inline void WriteZip(const std::string& path, const std::vector<ZipEntry>& entries) {
  archive* a = archive_write_new();
  ASSERT_EQ(archive_write_set_format_zip(a), ARCHIVE_OK);
  ASSERT_EQ(archive_write_set_options(a, "zip:encryption=zipcrypt"), ARCHIVE_OK);
  ASSERT_EQ(archive_write_set_passphrase(a, kZipFixturePassword.c_str()), ARCHIVE_OK);
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const ZipEntry& e : entries) {
    archive_entry* entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.name.c_str());
    archive_entry_set_filetype(entry, e.type);
    archive_entry_set_perm(entry, 0644);
    if (e.type == AE_IFLNK) {
      archive_entry_set_symlink(entry, e.content.c_str());
    } else {
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
    }
    EXPECT_EQ(archive_write_header(a, entry), ARCHIVE_OK) << e.name << ": " << archive_error_string(a);
    if (e.type == AE_IFREG) archive_write_data(a, e.content.data(), e.content.size());
    archive_entry_free(entry);
  }
  EXPECT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

// An unencrypted zip of stored entries written byte by byte, for what no zip writer makes: names
// in any bytes, with or without the UTF-8 flag, and sizes that lie about the data.
struct RawZipEntry {
  RawZipEntry(std::string storedName, std::string content, bool flagged = false,
              std::optional<std::uint32_t> stated = std::nullopt)
      : name(std::move(storedName)), data(std::move(content)), utf8Flag(flagged), statedSize(stated) {}

  std::string name;  // stored exactly as given
  std::string data;
  bool utf8Flag;
  std::optional<std::uint32_t> statedSize;  // what both headers claim; the data's own size when unset
};

namespace raw_zip {

constexpr std::uint32_t kLocalHeader = 0x04034b50;
constexpr std::uint32_t kCentralHeader = 0x02014b50;
constexpr std::uint32_t kEndOfCentralDirectory = 0x06054b50;
constexpr std::uint16_t kVersion = 20;
constexpr std::uint16_t kMadeOnUnix = 3 << 8;
constexpr std::uint16_t kUtf8NameFlag = 1 << 11;
constexpr std::uint16_t kStored = 0;
constexpr std::uint32_t kRegularFileAttributes = 0100644u << 16;
constexpr std::uint32_t kCrcPolynomial = 0xEDB88320u;
constexpr int kBitsPerByte = 8;

inline std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = ~0u;
  for (const char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < kBitsPerByte; ++bit) crc = (crc >> 1) ^ ((crc & 1u) != 0 ? kCrcPolynomial : 0u);
  }
  return ~crc;
}

inline void Put16(std::string& out, std::size_t value) {
  for (int i = 0; i < 2; ++i) out.push_back(static_cast<char>((value >> (kBitsPerByte * i)) & 0xFF));
}

inline void Put32(std::string& out, std::size_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (kBitsPerByte * i)) & 0xFF));
}

// Flags, method, time, date, CRC and sizes: the part both headers share.
inline void PutCommon(std::string& out, const RawZipEntry& e) {
  Put16(out, e.utf8Flag ? kUtf8NameFlag : 0);
  Put16(out, kStored);
  Put32(out, 0);  // time and date
  Put32(out, Crc32(e.data));
  Put32(out, e.data.size());
  Put32(out, e.statedSize.value_or(static_cast<std::uint32_t>(e.data.size())));
  Put16(out, e.name.size());
}

}  // namespace raw_zip

inline std::string RawZip(const std::vector<RawZipEntry>& entries) {
  using namespace raw_zip;
  std::string zip;
  std::string directory;
  for (const RawZipEntry& e : entries) {
    Put32(directory, kCentralHeader);
    Put16(directory, kMadeOnUnix | kVersion);
    Put16(directory, kVersion);
    PutCommon(directory, e);
    for (int field = 0; field < 3; ++field) Put16(directory, 0);  // extra, comment, disk
    Put16(directory, 0);  // internal attributes
    Put32(directory, kRegularFileAttributes);
    Put32(directory, zip.size());
    directory += e.name;

    Put32(zip, kLocalHeader);
    Put16(zip, kVersion);
    PutCommon(zip, e);
    Put16(zip, 0);  // extra
    zip += e.name;
    zip += e.data;
  }
  const std::size_t directoryOffset = zip.size();
  zip += directory;
  Put32(zip, kEndOfCentralDirectory);
  Put32(zip, 0);  // disk numbers
  Put16(zip, entries.size());
  Put16(zip, entries.size());
  Put32(zip, directory.size());
  Put32(zip, directoryOffset);
  Put16(zip, 0);  // comment
  return zip;
}

}  // namespace cbx::records
