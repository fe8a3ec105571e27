// An update server kept as a folder on a disk: a copy of the server's tree for a studio
// without internet, addressed as file:///path/ or as a plain absolute folder path.
#pragma once

#include <string>
#include <string_view>

namespace cbx::update {

// Whether a base address names a server folder (a file:// address).
bool IsFolderServer(std::string_view baseUrl);

// A plain absolute folder path as a file:// address; any other address as it is.
std::string FolderServerUrl(const std::string& address);

struct FolderFile {
  enum class Found {
    kFile,        // a readable file inside the server folder
    kNoSuchFile,  // what a server answers with 404
    kNoFolder,    // the server folder itself is not there: like a server that cannot be reached
  };
  Found found = Found::kNoFolder;
  std::string url;  // file:// address of exactly the file that was checked
};

// Where `url`, built from `baseUrl`, leads. A path that leads out of the server folder
// (through "..", an escaped "%2e%2e" or a link) is no such file: server data never reads
// anything but the folder's own files.
FolderFile LocateFolderFile(const std::string& baseUrl, const std::string& url);

}  // namespace cbx::update
