/*
 * Exercises the folder helpers and the per-document viewing copies on real files below a temporary
 * folder. Trees are built with TempDir writes or, when their paths are too long to name, with
 * descriptor-relative calls. Each test then checks which folders, files and links remain.
 * EmptyFolder keeps its folder while DeleteFolderTree removes it, and RemoveRunFolders clears the
 * run folders together with every copy recorded in a DocumentCopyMap.
 */
#include "records/FolderOps.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string>
#include <thread>

#include "support/TempDir.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

// The link points at a folder outside the tree. Emptying must delete the link entry itself, so
// keep.txt behind it survives.
TEST(FolderOps, EmptyKeepsTheFolderAndDeleteRemovesIt) {
  TempDir dir;
  dir.Write("t/a.txt", "a");
  dir.Write("t/sub/b.txt", "b");
  dir.Write("t/sub/deeper/c.txt", "c");
  fs::create_symlink(dir / "outside", dir / "t/link");
  dir.Write("outside/keep.txt", "k");
  EmptyFolder(dir / "t");
  EXPECT_TRUE(fs::is_directory(dir / "t"));
  EXPECT_TRUE(fs::is_empty(dir / "t"));
  EXPECT_TRUE(fs::exists(dir / "outside/keep.txt")) << "links are removed, never followed";
  dir.Write("t/x/y.txt", "y");
  // The trailing slash is accepted: the folder the path names goes away, not something inside it.
  EXPECT_TRUE(DeleteFolderTree(dir / "t/"));
  EXPECT_FALSE(fs::exists(dir / "t"));
  // Deleting a folder that no longer exists reports false rather than success.
  EXPECT_FALSE(DeleteFolderTree(dir / "t"));
}

constexpr int kDeepLevels = 30;
constexpr std::size_t kLongNameBytes = 200;
// Thirty levels of 200-byte names, plus one separator each, come to 6030 bytes. That is more than
// PATH_MAX, so no single path reaches the deepest folder and the helpers must walk the tree some
// other way.
static_assert(kDeepLevels * (kLongNameBytes + 1) > PATH_MAX, "deeper than any path can name");

// Nests folders of long names below `root`, relative to descriptors since their full paths are
// too long for the system; the deepest holds a file and a link to `outside`.
void MakeDeepTree(const std::string& root, const std::string& outside) {
  fs::create_directories(root);
  // Only one directory descriptor is held at a time: each child is opened from its parent, and
  // then the parent is closed.
  int fd = open(root.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (int level = 0; level < kDeepLevels; ++level) {
    // The letter repeats after 26 levels. This is harmless because each name lives in a different
    // parent.
    const std::string name(kLongNameBytes, static_cast<char>('a' + level % 26));
    ASSERT_EQ(mkdirat(fd, name.c_str(), 0700), 0) << level;
    const int inner = openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY);
    // The parent is closed before the check, so a failed openat leaves no descriptor open when the
    // assertion returns.
    close(fd);
    ASSERT_GE(inner, 0) << level;
    fd = inner;
  }
  const int file = openat(fd, "deep.txt", O_WRONLY | O_CREAT, 0600);
  EXPECT_EQ(write(file, "d", 1), 1);
  close(file);
  // The link in the deepest folder names the file outside the tree, so that file's survival shows
  // links are removed without being followed.
  EXPECT_EQ(symlinkat(outside.c_str(), fd, "link"), 0);
  close(fd);
}

TEST(FolderOps, RemovesTreesDeeperThanAnyPathWithoutFollowingLinks) {
  TempDir dir;
  const std::string outside = dir.Write("outside/keep.txt", "keep");
  MakeDeepTree(dir / "t", outside);
  // The tree is built twice: once to be emptied and once to be deleted, since each call must cope
  // with the depth.
  EmptyFolder(dir / "t");
  EXPECT_TRUE(fs::is_directory(dir / "t"));
  EXPECT_TRUE(fs::is_empty(dir / "t"));
  MakeDeepTree(dir / "t", outside);
  EXPECT_TRUE(DeleteFolderTree(dir / "t"));
  EXPECT_FALSE(fs::exists(dir / "t"));
  EXPECT_EQ(test::ReadFile(outside), "keep");

  fs::create_directory_symlink(dir / "outside", dir / "link");
  EXPECT_TRUE(DeleteFolderTree(dir / "link")) << "a link given as the folder goes itself";
  // symlink_status looks at the link itself, so this passes only when the link entry is gone,
  // whatever its target.
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "link")));
  EXPECT_EQ(test::ReadFile(outside), "keep");
}

TEST(FolderOps, CopyAndMoveGoInsideAnExistingFolderOrTakeTheName) {
  TempDir dir;
  dir.Write("L/P/Image/a.png", "png");
  // L_org does not exist, so the copy takes that name instead of going inside it.
  ASSERT_EQ(CopyFolder(dir / "L", dir / "L_org"), 0);
  EXPECT_EQ(test::ReadFile(dir / "L_org/P/Image/a.png"), "png");
  fs::create_directories(dir.path() / "into");
  // into exists, so the copy lands as into/L.
  ASSERT_EQ(CopyFolder(dir / "L", dir / "into"), 0);
  EXPECT_TRUE(fs::exists(dir / "into/L/P/Image/a.png"));
  // into/L/P already exists from the copy above. The move merges into it and the source is gone
  // afterwards.
  ASSERT_EQ(MoveItem(dir / "L_org/P", dir / "into/L"), 0) << "merges into the existing P";
  EXPECT_FALSE(fs::exists(dir / "L_org/P"));
  EXPECT_EQ(test::ReadFile(dir / "into/L/P/Image/a.png"), "png");
  EXPECT_NE(MoveItem(dir / "missing", dir / "into"), 0);
  EXPECT_EQ(GetParentFolder("/a/b/c.txt"), "/a/b");
  // Backslash separators are split too, so a Windows-style path yields its last part.
  EXPECT_EQ(GetFileName("C:\\x\\y.hist"), "y.hist");
}

TEST(FolderOps, MoveSubfoldersLeavesFilesBehind) {
  TempDir dir;
  dir.Write("from/file.txt", "f");
  dir.Write("from/sub/inner.txt", "i");
  fs::create_directories(dir.path() / "to");
  MoveSubfolders(dir / "from", dir / "to");
  EXPECT_TRUE(fs::exists(dir / "from/file.txt"));
  EXPECT_FALSE(fs::exists(dir / "from/sub"));
  EXPECT_EQ(test::ReadFile(dir / "to/sub/inner.txt"), "i");
}

TEST(DocumentCopies, EachDocumentIsCopiedOnceAndRemovedAtTheEnd) {
  TempDir dir;
  const std::string downloads = dir / "Downloads/";
  const std::string first = dir.Write("L/doc/eng.htm", "<p>one</p>");
  const std::string second = dir.Write("L/other/eng.htm", "<p>two</p>");
  DocumentCopyMap map;
  std::string copyA, copyB, copyC;
  ASSERT_TRUE(DocumentForViewing(map, first, copyA, downloads));
  // A second request for the same document returns the copy already made rather than making
  // another.
  ASSERT_TRUE(DocumentForViewing(map, first, copyB, downloads));
  EXPECT_EQ(copyA, copyB);
  std::this_thread::sleep_for(std::chrono::milliseconds(3));  // copy folders are named to the millisecond
  ASSERT_TRUE(DocumentForViewing(map, second, copyC, downloads));
  // A different document gets its own copy folder, since the folders are named by the time.
  EXPECT_NE(GetParentFolder(copyA), GetParentFolder(copyC));
  EXPECT_EQ(test::ReadFile(copyC), "<p>two</p>");
  // rfind from position 0 checks that the copy folder's name starts with CBXTemp_.
  EXPECT_NE(GetFileName(GetParentFolder(copyA)).rfind("CBXTemp_", 0), std::string::npos);
  // Each copy folder sits inside one fixed folder path below the downloads folder passed in.
  EXPECT_EQ(GetParentFolder(GetParentFolder(copyA)), dir / "Downloads/ORVANE/ORVANE Calibrix");
  std::string missing;
  // A document that does not exist yields false.
  EXPECT_FALSE(DocumentForViewing(map, dir / "nope.htm", missing, downloads));

  dir.Write("Temp/CBXCahce_x.dat", "c");
  // One call removes the given library folder, the temp folder with its cache file, and every copy
  // folder the map recorded.
  RemoveRunFolders(dir / "L", dir / "Temp", map);
  EXPECT_FALSE(fs::exists(dir / "L"));
  EXPECT_FALSE(fs::exists(dir / "Temp"));
  EXPECT_FALSE(fs::exists(GetParentFolder(copyA)));
  EXPECT_FALSE(fs::exists(GetParentFolder(copyC)));
}

}  // namespace
}  // namespace cbx::records
