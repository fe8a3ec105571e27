// calibrix-cli history export and import where a user's files are at stake: an existing
// archive, a read-only folder, a disk that fills up during the import.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "app/Folders.h"
#include "records/HistoryFiles.h"
#include "RunCli.h"
#include "support/HistoryFolders.h"
#include "support/TempDir.h"

namespace cbx {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::RunCli;
using test::TempDir;

// 1 MiB pictures for the full-disk test.
constexpr std::size_t kPictureBytes = 1 << 20;

// A small file system of its own (root only): a full disk that is really full.
class ScopedTmpfs {
 public:
  // mounted_ records whether the mount succeeded. The mount fails without root, and callers check
  // Mounted() to choose a fallback or skip.
  ScopedTmpfs(const fs::path& where, const char* size) : where_(where) {
    fs::create_directories(where);
    const std::string options = std::string("size=") + size;
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  // MNT_DETACH detaches the file system even while something still uses it.
  ~ScopedTmpfs() {
    if (mounted_) ::umount2(where_.c_str(), MNT_DETACH);
  }
  ScopedTmpfs(const ScopedTmpfs&) = delete;
  ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;
  bool Mounted() const { return mounted_; }
  // Remounts the same tmpfs read-only, keeping the files already on it.
  bool MakeReadOnly() {
    return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }

 private:
  fs::path where_;
  bool mounted_ = false;
};

// Seeding with the lens index makes every picture reproducible yet different from the others. Each
// byte takes the low 8 bits of a 32-bit draw.
std::string RandomBytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(random());
  return bytes;
}

class CliHistorySafety : public ::testing::Test {
 protected:
  static records::HistoryLocations In(const fs::path& share) { return test::HistoryFoldersBelow(share); }

  // A history whose lenses carry pictures of `pictureBytes` random bytes each.
  void Seed(const fs::path& share, int lenses, std::size_t pictureBytes) const {
    const records::HistoryLocations where = In(share);
    update::LensHistory history;
    for (int i = 0; i < lenses; ++i) {
      const std::string serial = std::to_string(1000 + i);
      const std::string picture = JoinPath(where.lensDatabase, "4A1/Image/" + serial + ".png");
      fs::create_directories(fs::path(picture).parent_path());
      std::ofstream(picture, std::ios::binary) << RandomBytes(pictureBytes, static_cast<unsigned>(i));
      update::CLensUpdateInfoData lens;
      lens.serialNumber = serial;
      lens.productCodeText = "4A1";
      lens.deviceCategory = 1;
      lens.lensImagePath = picture;
      lens.lensImageSize = static_cast<std::int32_t>(pictureBytes);
      history.AddOrReplace(lens);
    }
    // A failed ASSERT here returns only from Seed, and the calling test goes on.
    ASSERT_TRUE(records::SaveLensUpdateInfoData(history, where));
    update::DockHistory docks;
    docks.UpdateDockHistory("1.02.0000.1", "KV", "KV dock", "1.02");
    ASSERT_TRUE(records::SaveDockHistory(docks, where));
    fs::remove_all(where.lensDatabase);
  }

  // No terminal to ask on: stdin is closed off.
  static std::string Env(const fs::path& share) {
    // With stdin on /dev/null, any confirmation prompt reads end of file instead of waiting.
    return "exec </dev/null; env XDG_DATA_HOME=" + test::ShellQuote(share.string());
  }

  TempDir dir_;
};

// Without --yes an existing archive is refused, the message mentions --yes, and the file keeps its
// content. A folder in the archive's place fails even with --yes. With --yes the file is replaced
// and no backup.hist.* file is left beside it.
TEST_F(CliHistorySafety, ExportReplacesAnExistingFileOnlyWhenTold) {
  Seed(dir_.path() / "share", 2, 64);
  const std::string archive = dir_.Write("backup.hist", "the user's earlier backup");
  const auto refused = RunCli(Env(dir_.path() / "share"), {"history", "export", archive}, true);
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("--yes"), std::string::npos) << refused.err;
  EXPECT_TRUE(ReadFile(archive) == "the user's earlier backup");

  fs::create_directories(dir_ / "folder.hist");
  EXPECT_EQ(RunCli(Env(dir_.path() / "share"), {"history", "export", dir_ / "folder.hist", "--yes"}).exitCode, 1);

  ASSERT_EQ(RunCli(Env(dir_.path() / "share"), {"history", "export", archive, "--yes"}).exitCode, 0);
  EXPECT_NE(ReadFile(archive), "the user's earlier backup");
  for (const auto& entry : fs::directory_iterator(dir_.path())) {
    EXPECT_EQ(entry.path().string().find("backup.hist."), std::string::npos) << "left beside: " << entry.path();
  }
}

TEST_F(CliHistorySafety, ImportsAnArchiveFromAReadOnlyFolder) {
  Seed(dir_.path() / "share", 2, 64);
  ScopedTmpfs media(dir_.path() / "media", "4m");
  // Without root the tmpfs cannot be mounted, so the test falls back to a plain folder that loses
  // its write permission.
  const fs::path folder = media.Mounted() ? dir_.path() / "media" : dir_.path() / "readonly";
  fs::create_directories(folder);
  const std::string archive = (folder / "carried.hist").string();
  ASSERT_EQ(RunCli(Env(dir_.path() / "share"), {"history", "export", archive}).exitCode, 0);
  if (media.Mounted()) {
    ASSERT_TRUE(media.MakeReadOnly());
  } else {
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  const auto imported = RunCli(Env(dir_.path() / "other"), {"history", "import", archive, "--yes"}, true);
  EXPECT_EQ(imported.exitCode, 0) << imported.err;
  EXPECT_EQ(RunCli(Env(dir_.path() / "other"), {"history", "list", "--json"}).out,
            RunCli(Env(dir_.path() / "share"), {"history", "list", "--json"}).out);
  // Write permission is given back so the temporary folder can be removed.
  if (!media.Mounted()) fs::permissions(folder, fs::perms::owner_all);
}

// calibrix-cli killed at every file step of an import (as kill -9 or a power cut would end
// it): the next command shows the old history or the new one, never a mix, and says what
// its start put right.
TEST_F(CliHistorySafety, ImportKilledAtAnyStepIsPutRightByTheNextCommand) {
  // The archive holds 3 lenses and the target history holds 2, so `before` and `imported` are the
  // only two listings allowed after a crash.
  Seed(dir_.path() / "other", 3, 64);
  const std::string archive = dir_ / "carried.hist";
  ASSERT_EQ(RunCli(Env(dir_.path() / "other"), {"history", "export", archive}).exitCode, 0);
  const std::string imported = RunCli(Env(dir_.path() / "other"), {"history", "list", "--json"}).out;
  const fs::path share = dir_.path() / "share";
  Seed(share, 2, 64);
  const std::string before = RunCli(Env(share), {"history", "list", "--json"}).out;
  const fs::path pristine = dir_.path() / "pristine";
  fs::copy(share, pristine, fs::copy_options::recursive);

  bool undone = false;
  bool completed = false;
  // CALIBRIX_FILE_FAULT=crash@N ends the import at its Nth file step, and N grows until an import
  // finishes with exit 0. Each step starts from the pristine copy. The next command must show
  // exactly the old or the new history, and at least one step must report that a half-done import
  // was undone. 500 steps bound the loop.
  for (int step = 1; !completed; ++step) {
    fs::remove_all(share);
    fs::copy(pristine, share, fs::copy_options::recursive);
    const std::string faulty = Env(share) + " CALIBRIX_FILE_FAULT=crash@" + std::to_string(step);
    const int exitCode = RunCli(faulty, {"history", "import", archive, "--yes"}).exitCode;
    completed = exitCode == 0;
    const auto next = RunCli(Env(share), {"history", "list", "--json"}, true);
    ASSERT_EQ(next.exitCode, 0) << "step " << step;
    ASSERT_TRUE(next.out == before || next.out == imported) << "step " << step << ": " << next.out;
    undone = undone || next.err.find("was undone") != std::string::npos;
    ASSERT_LT(step, 500) << "the import never got through";
  }
  EXPECT_TRUE(undone) << "some kill came while the old history was set aside";
}

// The disk fills up while the archive is extracted: the import fails and says so, and the
// history is the one there was.
TEST_F(CliHistorySafety, ImportOnANearlyFullDiskKeepsTheHistory) {
  // Six 1 MiB random pictures make an archive of several MiB.
  Seed(dir_.path() / "big", 6, kPictureBytes);
  const std::string archive = dir_ / "big.hist";
  ASSERT_EQ(RunCli(Env(dir_.path() / "big"), {"history", "export", archive}).exitCode, 0);

  ScopedTmpfs disk(dir_.path() / "small", "16m");
  if (!disk.Mounted()) GTEST_SKIP() << "mounting a small file system needs root";
  const fs::path share = dir_.path() / "small";
  Seed(share, 2, 64);
  const std::string history = In(share).dataFolder + "/LensHistory.dat";
  const std::string before = ReadFile(history);
  // Room for the deciphered archive and a little more, not for its content as well.
  const std::uintmax_t keep = fs::file_size(archive) + 120 * 1024;
  const std::uintmax_t fill = fs::space(share).available - keep;
  std::ofstream(share / "filler", std::ios::binary) << std::string(fill, 'f');

  const auto result = RunCli(Env(share), {"history", "import", archive, "--yes"}, true);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_TRUE(ReadFile(history) == before) << "the history as it was";
  // Only the two history files and the instance lock files may remain.
  for (const auto& entry : fs::directory_iterator(In(share).dataFolder)) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(name == "LensHistory.dat" || name == "DockHistory.dat" || name.starts_with(".instance"))
        << "left behind: " << name;
  }
}

}  // namespace
}  // namespace cbx
