#include "update/Download.h"

#include <curl/curl.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <vector>

#include "app/FileHandle.h"
#include "update/ServerFolder.h"
#include "update/StoredPictures.h"
#include "update/UpdateConfig.h"

namespace cbx::update {

namespace {

void GlobalInit() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr std::size_t kWriteBufferBytes = 1024 * 1024;
// Fewer, larger reads from the socket; within every libcurl's accepted range.
constexpr long kReceiveBufferBytes = 256 * 1024;

struct Sink {
  std::FILE* file = nullptr;  // borrowed from the caller
  std::uint64_t maxBytes = 0;
  std::uint64_t written = 0;
  bool writeFailed = false;
  bool tooLarge = false;
};

std::size_t WriteBody(char* data, std::size_t size, std::size_t count, void* userData) {
  auto* sink = static_cast<Sink*>(userData);
  const std::size_t bytes = size * count;
  // A server need not announce the length, so the cap is also kept while the body arrives.
  if (bytes > sink->maxBytes - sink->written) {
    sink->tooLarge = true;
    return 0;
  }
  sink->written += bytes;
  if (std::fwrite(data, 1, bytes, sink->file) != bytes) {
    sink->writeFailed = true;
    return 0;  // makes libcurl stop with a write error
  }
  return bytes;
}

// Transport failures are worth a retry prompt; a bad URL or a local problem is not.
bool IsTransportError(CURLcode code) {
  switch (code) {
    case CURLE_OK:
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
      return false;
    default:
      return true;
  }
}

// Where a file comes from: a server over HTTP(S), or a server folder on a disk.
enum class Source { kHttp, kFolder };

constexpr long kStatusOk = 200;
constexpr long kStatusNotFound = 404;
// A server folder that is not there (a disk not mounted) is a server that cannot be reached.
constexpr int kFolderUnreachable = CURLE_COULDNT_CONNECT;

// The request: GET, no caching, the credentials, bounded in time and size, the body to `sink`.
void SetRequestOptions(CURL* curl, const std::string& url, Source source, curl_slist* headers,
                       const DownloadLimits& limits, Sink& sink) {
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  // Each source reads only its own scheme: an HTTP server never makes the program read a local file.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, source == Source::kFolder ? "file" : "http,https");
#else
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS,
                   static_cast<long>(source == Source::kFolder ? CURLPROTO_FILE : CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
  curl_easy_setopt(curl, CURLOPT_USERNAME, kServerUserName);
  curl_easy_setopt(curl, CURLOPT_PASSWORD, kServerPassword);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, kStallTimeoutSeconds);
  // A slow trickle passes the stall rule; the whole transfer is bounded as well.
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(limits.timeLimit.count()));
  curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBytes));
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // worker threads: no SIGALRM for time-outs
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, WriteBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
  curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
}

}  // namespace

DownloadLimits LimitsOf(DownloadKind kind) {
  switch (kind) {
    case DownloadKind::kPicture:
      return {kPictureMaxBytes, kPictureTimeLimit};
    case DownloadKind::kDocument:
      return {kDocumentMaxBytes, kDocumentTimeLimit};
    case DownloadKind::kDockFirmware:
      return {kDockFirmwareMaxBytes, kFirmwareTimeLimit};
    case DownloadKind::kFirmware:
      return {kFirmwareMaxBytes, kFirmwareTimeLimit};
    case DownloadKind::kInformation:
      break;
  }
  return {kInformationMaxBytes, kInformationTimeLimit};
}

namespace {

// A file read from a server folder answers as a server would: 200 when read, 404 when the
// file went away in the meantime.
long FolderStatus(CURLcode code) {
  if (code == CURLE_OK) return kStatusOk;
  return code == CURLE_FILE_COULDNT_READ_FILE ? kStatusNotFound : 0;
}

HttpResult Transfer(const std::string& url, const std::string& localPath, const DownloadLimits& limits,
                    Source source) {
  GlobalInit();
  HttpResult result;
  const std::string partPath = localPath + ".part";
  std::error_code ec;

  // Declared before the file so that it outlives the file's last flush.
  std::vector<char> fileBuffer;
  FileHandle file = OpenFile(partPath, "wb");
  if (!file) return result;
  // The transport hands over pieces of a few KiB; a large stdio buffer turns them into few
  // large writes. Flush failures still show up at fclose.
  fileBuffer.resize(kWriteBufferBytes);
  std::setvbuf(file.get(), fileBuffer.data(), _IOFBF, fileBuffer.size());
  Sink sink;
  sink.file = file.get();
  sink.maxBytes = limits.maxBytes;

  CURL* curl = curl_easy_init();
  if (curl == nullptr) {
    file.reset();
    std::filesystem::remove(partPath, ec);
    return result;
  }
  curl_slist* headers = nullptr;
  headers = curl_slist_append(headers, "Cache-Control: no-cache");
  headers = curl_slist_append(headers, "Pragma: no-cache");
  SetRequestOptions(curl, url, source, headers, limits, sink);

  // A body that is not 200 is never written anywhere but the part file.
  const CURLcode code = curl_easy_perform(curl);
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  if (source == Source::kFolder) result.status = FolderStatus(code);
  curl_slist_free_all(headers);
  curl_easy_cleanup(curl);
  const bool closed = CloseWrittenFile(file);
  result.tooLarge = (result.status == kStatusOk || source == Source::kFolder) &&
                    (sink.tooLarge || code == CURLE_FILESIZE_EXCEEDED);

  if (code == CURLE_OK && result.status == kStatusOk && closed && !sink.writeFailed) {
    std::filesystem::rename(partPath, localPath, ec);
    result.ok = !ec;
    if (result.ok) NotePictureFileWritten(localPath);
  } else if (code != CURLE_OK && IsTransportError(code) && result.status != kStatusNotFound && !sink.writeFailed &&
             !sink.tooLarge) {
    result.errorCode = static_cast<int>(code);
  }
  if (!result.ok) std::filesystem::remove(partPath, ec);
  return result;
}

}  // namespace

HttpResult HttpGetToFile(const std::string& url, const std::string& localPath, const DownloadLimits& limits) {
  return Transfer(url, localPath, limits, Source::kHttp);
}

HttpResult GetToFile(const std::string& baseUrl, const std::string& url, const std::string& localPath,
                     const DownloadLimits& limits) {
  if (!IsFolderServer(baseUrl)) return HttpGetToFile(url, localPath, limits);
  const FolderFile file = LocateFolderFile(baseUrl, url);
  HttpResult result;
  switch (file.found) {
    case FolderFile::Found::kNoFolder:
      result.errorCode = kFolderUnreachable;
      return result;
    case FolderFile::Found::kNoSuchFile:
      result.status = kStatusNotFound;
      return result;
    case FolderFile::Found::kFile:
      break;
  }
  return Transfer(file.url, localPath, limits, Source::kFolder);
}

}  // namespace cbx::update
