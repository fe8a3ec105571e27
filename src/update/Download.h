// One HTTP GET into a local file, bounded in size and time by what the file is for.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "dock/Protocol.h"

namespace cbx::update {

// What a download is for; each kind has its own size cap and overall time limit.
enum class DownloadKind {
  kInformation,   // product information, message and program-version files
  kPicture,       // product and focus-position pictures
  kDocument,      // release notes and manuals
  kDockFirmware,  // firmware sent in 32-byte blocks (lens dock, the flash's USB side)
  kFirmware,      // lens, flash and converter firmware: up to 256-byte blocks
};

// A block number is a 16-bit word, so no firmware has more blocks than this.
inline constexpr std::uint64_t kFirmwareBlockLimit = 0xFFFF;
inline constexpr std::uint64_t kFirmwareBlockBytes32 = dock::kUnitSize;
inline constexpr std::uint64_t kFirmwareBlockBytes256 = 256;

inline constexpr std::uint64_t kMiB = 1024 * 1024;
inline constexpr std::uint64_t kInformationMaxBytes = 4 * kMiB;
inline constexpr std::uint64_t kPictureMaxBytes = 16 * kMiB;
inline constexpr std::uint64_t kDocumentMaxBytes = 32 * kMiB;
inline constexpr std::uint64_t kDockFirmwareMaxBytes = kFirmwareBlockLimit * kFirmwareBlockBytes32;
// Which block size a lens firmware travels in is settled only after the check, so its file
// may be as large as the larger variant allows.
inline constexpr std::uint64_t kFirmwareMaxBytes = kFirmwareBlockLimit * kFirmwareBlockBytes256;

// Long enough for the largest file of the kind on a slow link (firmware: its cap at about
// 20 KB/s), short enough that a server trickling bytes cannot hold a check for ever.
inline constexpr std::chrono::milliseconds kInformationTimeLimit = std::chrono::seconds(60);
inline constexpr std::chrono::milliseconds kPictureTimeLimit = std::chrono::seconds(120);
inline constexpr std::chrono::milliseconds kDocumentTimeLimit = std::chrono::minutes(5);
inline constexpr std::chrono::milliseconds kFirmwareTimeLimit = std::chrono::minutes(15);

struct DownloadLimits {
  std::uint64_t maxBytes = 0;              // a larger body fails the download
  std::chrono::milliseconds timeLimit{0};  // the whole transfer, connection included
};

DownloadLimits LimitsOf(DownloadKind kind);

struct HttpResult {
  bool ok = false;
  long status = 0;        // the HTTP status, 0 when none arrived
  int errorCode = 0;      // transport error (no connection, time-out, ...); 0 for every other failure
  bool tooLarge = false;  // the body was larger than the kind's cap
};

// GET without caching, with the server's credentials; only status 200 counts. The body
// is streamed into "<path>.part" and renamed to `localPath` when complete, so a failed
// download never leaves a partial file under the real name. https is verified.
HttpResult HttpGetToFile(const std::string& url, const std::string& localPath, const DownloadLimits& limits);

// `url` of the server at `baseUrl` into a local file. A server folder (a file:// base) is read
// from the disk and answers as a server would: status 200 for a file inside the folder, 404
// for a missing one or one outside the folder, and a transport error when the folder itself
// is not there. Any other base goes to HttpGetToFile.
HttpResult GetToFile(const std::string& baseUrl, const std::string& url, const std::string& localPath,
                     const DownloadLimits& limits);

}  // namespace cbx::update
