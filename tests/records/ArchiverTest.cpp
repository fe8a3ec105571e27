/*
 * Tests the Archiver, which runs 7-Zip-style command lines that pack a folder into a
 * password-protected zip ("a") or unpack one into a folder ("x"). Helpers build a sample lens
 * database with blanks, non-ASCII names, an empty file and an empty folder. They also reduce any
 * tree to a map of names to sizes and digests, so a test compares folders before and after a run.
 * Fault plans make file writes fail as on a full disk from the k-th write on, and forked children
 * take process-wide limits without touching the test process. The tests cover round trips,
 * exchange with an installed 7zz, refusal of bad commands and of hostile or oversized archives,
 * and that a failed run leaves its output as it was.
 */
#include "records/Archiver.h"
#include "ZipFixture.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <locale.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/FileFaults.h"
#include "support/TempDir.h"

namespace cbx::records {
namespace {

namespace fs = std::filesystem;
using test::ReadFile;
using test::TempDir;

// Held as std::string so it can be joined into command lines and 7zz arguments.
const std::string kPassword(kHistoryZipPassword);
// Far more file writes than any archive here takes.
constexpr std::size_t kSweepLimit = 1000;
// Also bounds the pseudo-random sizes in the many-entries test and sets the file size limit, a
// third of it, in the failed-write test, so the photo can never be written whole there.
constexpr std::size_t kPhotoBytes = 300000;
constexpr std::size_t kImageBytes = 1000;

// Every file and folder below root: relative name -> "/" for a folder, else size and digest of
// the content (short enough to read in a failure message).
std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> tree;
  // The default recursive iterator does not enter linked folders, so a link shows up once as
  // "link" and its target's contents are not walked through it.
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().lexically_relative(root).generic_string();
    // Checked before is_directory, which follows the link and would report a linked folder as a
    // folder.
    if (it->is_symlink()) {
      tree[name] = "link";
    } else if (it->is_directory()) {
      tree[name] = "/";
    } else {
      const std::string content = ReadFile(it->path().string());
      // std::hash is only stable within one process, which is enough here because both trees are
      // hashed in the same run.
      tree[name] = std::to_string(content.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(content));
    }
  }
  return tree;
}

std::string Binary(std::size_t size) {
  std::string text;
  // The fixed seed gives the same bytes for the same size on every call, so expected and actual
  // trees agree.
  std::uint32_t x = 7;
  for (std::size_t i = 0; i < size; ++i) {
    x = x * 1664525u + 1013904223u;
    // Only the top byte of each step is kept, because the low bits of a power-of-two linear
    // congruential generator repeat with short periods.
    text.push_back(static_cast<char>(x >> 24));
  }
  return text;
}

// A "LensDatabase" folder as export sees it, with a blank in its path.
std::map<std::string, std::string> MakeLensDatabase(const TempDir& dir, const std::string& folder) {
  // The length 12 is given explicitly so the embedded NUL and the text after it are kept.
  dir.Write(folder + "/DockHistory.dat", std::string("dock\0history", 12));
  dir.Write(folder + "/LensHistory.dat", "lens history");
  dir.Write(folder + "/P1/E/L 1/Image/photo.jpg", Binary(kPhotoBytes));
  dir.Write(folder + "/P1/Message/eng.ini", "");
  dir.Write(folder + "/äö/Image/lens ü.png", Binary(kImageBytes));
  // An empty file (eng.ini) and an empty folder must both survive the round trip.
  fs::create_directories(dir / (folder + "/Empty"));
  return Tree(dir / folder);
}

std::string SevenZip() {
  // Only these two paths are tried, and an empty result makes the interop tests skip.
  for (const char* candidate : {"/usr/bin/7zz", "/usr/local/bin/7zz"}) {
    if (access(candidate, X_OK) == 0) return candidate;
  }
  return {};
}

// The general purpose flags of every header, local or central, that names `name`.
std::vector<std::uint16_t> HeaderFlags(const std::string& zip, const std::string& name) {
  struct Header {
    std::string_view signature;
    std::size_t nameOffset;
    std::size_t flagsOffset;
  };
  // In the ZIP format a local header (PK\3\4) has its name at byte 30 and its flags at byte 6, and
  // a central header (PK\1\2) has its name at byte 46 and its flags at byte 8.
  constexpr Header kHeaders[] = {{{"PK\x03\x04", 4}, 30, 6}, {{"PK\x01\x02", 4}, 46, 8}};
  std::vector<std::uint16_t> flags;
  // A match counts only when a header signature sits exactly nameOffset bytes before it, so
  // occurrences inside compressed data are skipped.
  for (std::size_t at = zip.find(name); at != std::string::npos; at = zip.find(name, at + 1)) {
    for (const Header& h : kHeaders) {
      if (at < h.nameOffset || zip.compare(at - h.nameOffset, h.signature.size(), h.signature) != 0) continue;
      const std::size_t field = at - h.nameOffset + h.flagsOffset;
      // The flags field is little-endian, so the second byte is the high one.
      flags.push_back(static_cast<std::uint16_t>(static_cast<unsigned char>(zip[field]) |
                                                 static_cast<unsigned char>(zip[field + 1]) << 8));
    }
  }
  return flags;
}

// Runs `command` with the disk full from the k-th file write on, for k = 1, 2, ... until it
// gets through, calling `afterFailure(k)` after each failed run. Returns how many runs failed.
std::size_t SweepDiskFull(const std::string& command, const std::function<void(std::size_t)>& afterFailure) {
  std::size_t failures = 0;
  // If every k up to kSweepLimit fails, the count equals kSweepLimit, which callers treat as a run
  // that never got through.
  for (std::size_t k = 1; k <= kSweepLimit; ++k) {
    SetFileFaultPlan({FileFaultKind::kDiskFull, k});
    const auto result = Archiver().Run(command);
    // The plan is cleared before the callback so that inspecting the tree is not hit by faults.
    SetFileFaultPlan({});
    // The first success ends the sweep, so a run that first succeeds at k = 5 reports four
    // failures.
    if (result.code == 0) break;
    ++failures;
    afterFailure(k);
  }
  return failures;
}

// Runs a program in folder cwd; returns its exit code and puts its output in `output`.
int RunTool(const std::vector<std::string>& argv, const std::string& cwd, const TempDir& dir, std::string& output) {
  const std::string log = dir / "tool-output.txt";
  const pid_t pid = fork();
  if (pid == 0) {
    // The child sends both stdout and stderr to the log. It exits 126 if the log or folder cannot
    // be set up and 127 if exec fails, so the caller sees a nonzero code either way.
    const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(fd, 1);
    dup2(fd, 2);
    std::vector<char*> args;
    // execv takes a null-terminated char* array and does not search PATH, so argv[0] must be a
    // full path, as SevenZip() returns.
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  output = ReadFile(log);
  fs::remove(log);
  // A child killed by a signal yields -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Drops the right to read what file permissions forbid, which root otherwise keeps, so a
// mode-000 file cannot be read. For a child process only: it cannot be taken back.
bool DropReadOverride() {
  // Raw capget/capset syscalls, version 3, pid 0 for this process.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3]{};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  // Both capabilities are below 32, so they sit in data[0]. Only the effective set is cleared,
  // which is enough to lose the override for later opens.
  data[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
  return syscall(SYS_capset, &header, data) == 0;
}

TEST(ArchiverCommands, AreQuotedAndRefuseQuotationMarks) {
  // The folder gets a trailing slash once: a folder that already ends in "/" is not given a second
  // one.
  EXPECT_EQ(ExportCommand("/d/my h.hist", "/d/Lens Database"),
            "a -tzip -hide -pHrTavelQsULnx \"/d/my h.hist\" \"/d/Lens Database/\" *");
  EXPECT_EQ(ExportCommand("/d/h.hist", "/d/LensDatabase/"), "a -tzip -hide -pHrTavelQsULnx \"/d/h.hist\" \"/d/LensDatabase/\" *");
  EXPECT_EQ(ImportCommand("/d/L/h.hist.tmp", "/d/L"), "x \"/d/L/h.hist.tmp\" -hide -pHrTavelQsULnx -aoa -o\"/d/L\"");
  // A quotation mark in either path yields an empty command, which Run must refuse (the empty
  // string appears among the bad commands below).
  EXPECT_EQ(ExportCommand("/d/a\"b.hist", "/d/L"), "");
  EXPECT_EQ(ExportCommand("/d/h.hist", "/d/\"L"), "");
  EXPECT_EQ(ImportCommand("/d/a\"b.tmp", "/d/L"), "");
  EXPECT_EQ(ImportCommand("/d/h.tmp", "/d/L\""), "");
}

TEST(Archiver, ExportThenImportRestoresTheTreeAndOverwrites) {
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "Lens Database");
  // The link is created after `expected` was taken, so equal trees after import show it was not
  // archived.
  fs::create_symlink(dir / "Lens Database/P1", dir / "Lens Database/link");  // links are not archived
  const std::string archive = dir / "my history.zip";
  Archiver archiver;
  const auto exported = archiver.Run(ExportCommand(archive, dir / "Lens Database"));
  ASSERT_EQ(exported.code, 0) << exported.message;
  const auto flags = HeaderFlags(ReadFile(archive), "äö/Image/lens ü.png");
  // One local and one central header per entry.
  ASSERT_EQ(flags.size(), 2u);
  for (const std::uint16_t f : flags) EXPECT_NE(f & raw_zip::kUtf8NameFlag, 0) << "non-ASCII names are flagged UTF-8";

  // A longer file already in place must be fully replaced by the shorter archived one, with no
  // leftover tail.
  dir.Write("Out Folder/DockHistory.dat", "older content that is longer");
  const auto imported = archiver.Run(ImportCommand(archive, dir / "Out Folder"));
  ASSERT_EQ(imported.code, 0) << imported.message;
  EXPECT_EQ(Tree(dir / "Out Folder"), expected);
}

TEST(Archiver, ManyEntriesRoundTripAndAnUnreadableOneFailsTheWholeExport) {
  TempDir dir;
  // More entries than workers, of sizes from nothing to several read blocks.
  const std::size_t count = 4 * std::max(1u, std::thread::hardware_concurrency()) + 9;
  for (std::size_t i = 0; i < count; ++i) {
    // Sizes are (i·i·7919) mod kPhotoBytes, so i = 0 gives an empty file, i = 1 gives 7919 bytes,
    // and i = 5 gives 197975.
    dir.Write("L/" + std::to_string(i % 5) + "/f" + std::to_string(i) + ".bin", Binary((i * i * 7919) % kPhotoBytes));
  }
  const auto expected = Tree(dir / "L");
  const std::string zip = dir / "h.zip";
  ASSERT_EQ(Archiver().Run(ExportCommand(zip, dir / "L")).code, 0);
  const auto imported = Archiver().Run(ImportCommand(zip, dir / "out"));
  ASSERT_EQ(imported.code, 0) << imported.message;
  EXPECT_EQ(Tree(dir / "out"), expected);

  const std::size_t m = count / 2;
  const std::string middle = dir / ("L/" + std::to_string(m % 5) + "/f" + std::to_string(m) + ".bin");
  ASSERT_TRUE(fs::exists(middle));
  // Mode 000; root could still read the file, hence the capability drop in the child.
  fs::permissions(middle, fs::perms::none);
  const std::string failed = dir / "failed.zip";
  // The export runs in a forked child because the dropped capability cannot be taken back. The
  // child exits 2 if the drop fails, 1 if the export succeeds, names another file or leaves a
  // partial archive, and 0 otherwise.
  const pid_t pid = fork();
  if (pid == 0) {
    if (geteuid() == 0 && !DropReadOverride()) _exit(2);
    const auto result = Archiver().Run(ExportCommand(failed, dir / "L"));
    const bool reported = result.code != 0 && result.message.find(middle) != std::string::npos;
    _exit(reported && !fs::exists(failed) ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

TEST(Archiver, ExportInsideTheArchivedFolderLeavesTheArchiveOut) {
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "L");
  // `expected` was taken before the archive existed, so equal trees after import show the archive
  // did not pack itself.
  const std::string archive = dir / "L/h.hist.zip";
  Archiver archiver;
  ASSERT_EQ(archiver.Run(ExportCommand(archive, dir / "L")).code, 0);
  ASSERT_EQ(archiver.Run(ImportCommand(archive, dir / "out")).code, 0);
  EXPECT_EQ(Tree(dir / "out"), expected);
}

TEST(Archiver, SevenZipReadsOurArchives) {
  const std::string sevenZip = SevenZip();
  if (sevenZip.empty()) GTEST_SKIP() << "7zz is not installed";
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "Lens Database");
  const std::string archive = dir / "ours.zip";
  ASSERT_EQ(Archiver().Run(ExportCommand(archive, dir / "Lens Database")).code, 0);

  std::string output;
  // "l -slt" lists each entry's details. The checks below need the two names and the ZipCrypto
  // Deflate method in that listing.
  ASSERT_EQ(RunTool({sevenZip, "l", "-slt", "-p" + kPassword, archive}, dir.path(), dir, output), 0) << output;
  EXPECT_NE(output.find("Path = P1/E/L 1/Image/photo.jpg"), std::string::npos) << output;
  EXPECT_NE(output.find("Path = äö/Image/lens ü.png"), std::string::npos) << output;
  EXPECT_NE(output.find("Method = ZipCrypto Deflate"), std::string::npos) << output;

  // Extracting with a wrong password must fail.
  EXPECT_NE(RunTool({sevenZip, "x", "-pWrongPassword", "-o" + (dir / "wrong"), archive}, dir.path(), dir, output), 0);
  ASSERT_EQ(RunTool({sevenZip, "x", "-p" + kPassword, "-o" + (dir / "by 7zz"), archive}, dir.path(), dir, output), 0)
      << output;
  EXPECT_EQ(Tree(dir / "by 7zz"), expected);
}

TEST(Archiver, ReadsArchivesMadeBySevenZip) {
  const std::string sevenZip = SevenZip();
  if (sevenZip.empty()) GTEST_SKIP() << "7zz is not installed";
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "src");
  const std::string archive = dir / "by 7zz.zip";
  std::string output;
  // 7zz runs inside src with "*", so stored paths are relative to src, as in our own exports.
  ASSERT_EQ(RunTool({sevenZip, "a", "-tzip", "-p" + kPassword, "-mem=ZipCrypto", archive, "*"}, dir / "src", dir, output), 0)
      << output;

  const auto result = Archiver().Run(ImportCommand(archive, dir / "Lens Database"));
  ASSERT_EQ(result.code, 0) << result.message;
  EXPECT_EQ(Tree(dir / "Lens Database"), expected);
}

TEST(Archiver, BadCommandsAndBadArchivesFailWithoutWriting) {
  TempDir dir;
  MakeLensDatabase(dir, "L");
  const std::string good = dir / "good.zip";
  ASSERT_EQ(Archiver().Run(ExportCommand(good, dir / "L")).code, 0);
  const std::string random = dir.Write("random.hist", Binary(5000));
  const std::string truncated = dir.Write("truncated.zip", ReadFile(good).substr(0, 2000));
  const std::string out = dir / "out";
  const std::string longPath = dir / std::string(1000, 'x');

  // Each must fail without creating anything in out. The cases are a wrong password, no password,
  // non-zip input, a cut-off zip, a missing archive, a folder as archive, no output folder,
  // unbalanced quotes, an extra -y switch, a "t" command, an overlong file name and an empty
  // command.
  for (const std::string& command : {
           "x \"" + good + "\" -hide -pWrongPassword -aoa -o\"" + out + "\"",
           "x \"" + good + "\" -hide -aoa -o\"" + out + "\"",  // no password
           ImportCommand(random, out),
           ImportCommand(truncated, out),
           ImportCommand(dir / "missing.zip", out),
           ImportCommand(dir / "L", out),
           "x \"" + good + "\" -hide -p" + kPassword + " -aoa",  // no output folder
           "x \"" + good + "\" -hide -p" + kPassword + " -aoa -o\"" + out,  // unbalanced quotes
           "x \"" + good + "\" -hide -p" + kPassword + " -aoa -y -o\"" + out + "\"",
           "t \"" + good + "\" -p" + kPassword,
           ImportCommand(longPath, out),
           std::string(),
       }) {
    EXPECT_NE(Archiver().Run(command).code, 0) << command;
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << command;
  }

  for (const std::string& command : {
           // Each export must fail and leave no x.zip. The cases are a missing source folder, a
           // missing -tzip, a missing "*" and an archive in a missing folder.
           ExportCommand(dir / "x.zip", dir / "missing"),
           "a -hide -p" + kPassword + " \"" + (dir / "x.zip") + "\" \"" + (dir / "L/") + "\" *",  // no -tzip
           "a -tzip -hide -p" + kPassword + " \"" + (dir / "x.zip") + "\" \"" + (dir / "L/") + "\"",  // no *
           ExportCommand(dir / "no such folder/x.zip", dir / "L"),
       }) {
    EXPECT_NE(Archiver().Run(command).code, 0) << command;
    EXPECT_FALSE(fs::exists(dir / "x.zip")) << command;
  }
}

// A damaged zip found by fuzzing: its "DockHistory.dat" entry, of an unknown method, claims
// 160 MB and holds nothing; extracting it made a file of 160 MB of zeros.
std::string ZipClaimingMoreThanItHolds() {
  const std::string hex =
      "504b0304140000000000dd718a5d000000000000000000000000040000004132372f50006c696e6b2f4c656e73486973"
      "746f72792e64617400000000504b030414000000023cdc718a5d00000000000000000000000a0f000000446f636b4869"
      "73746f72792e646174504b0304140000000000dc718a5d1cdf442104000000040000000f0000004c656e73486973746f"
      "72792e64617400000000504b0102496d00004132372f49002f6d61670f652f0a99999999999999999999999999999999"
      "99999999999999999999999999999999990000";
  std::string bytes;
  // Turns each hex pair into a byte; a lone trailing digit would be ignored.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

TEST(Archiver, RefusesAnEntryWhoseSizeDiffersFromItsData) {
  TempDir dir;
  const std::string zip = dir.Write("claims.zip", ZipClaimingMoreThanItHolds());
  const std::string out = dir / "out";
  const auto result = Archiver().Run(ImportCommand(zip, out));
  EXPECT_NE(result.code, 0) << result.message;
  EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out));
}

TEST(Archiver, AFailedImportLeavesTheOutputFolderAsItWas) {
  TempDir dir;
  dir.Write("out/good.txt", "old");
  const auto before = Tree(dir / "out");
  const std::string zip = dir / "late-fault.zip";
  // The hostile entry comes last, after entries that are fine on their own, so an unchanged folder
  // shows nothing is written when a later entry is refused.
  WriteZip(zip, {{"good.txt", AE_IFREG, "new"}, {"sub/new.txt", AE_IFREG, "x"}, {"../evil.txt", AE_IFREG, "x"}});
  EXPECT_NE(Archiver().Run(ImportCommand(zip, dir / "out")).code, 0);
  EXPECT_EQ(Tree(dir / "out"), before);
}

TEST(Archiver, RefusesEntriesThatCouldWriteOutsideTheOutputFolder) {
  TempDir dir;
  const std::string absolute = dir / "abs-evil.txt";
  // Each archive pairs a good entry with one escape: parent steps, parent steps behind a
  // sub-folder, backslash separators, an absolute path, a file through a linked folder, or any
  // link at all, even one pointing inside.
  const std::vector<std::vector<ZipEntry>> archives = {
      {{"good.txt", AE_IFREG, "ok"}, {"../evil.txt", AE_IFREG, "x"}},
      {{"good.txt", AE_IFREG, "ok"}, {"sub/../../evil.txt", AE_IFREG, "x"}},
      {{"good.txt", AE_IFREG, "ok"}, {"sub\\..\\..\\evil.txt", AE_IFREG, "x"}},
      {{"good.txt", AE_IFREG, "ok"}, {absolute, AE_IFREG, "x"}},
      {{"good.txt", AE_IFREG, "ok"}, {"link", AE_IFLNK, dir.path().string()}, {"link/evil.txt", AE_IFREG, "x"}},
      {{"good.txt", AE_IFREG, "ok"}, {"inner", AE_IFLNK, "good.txt"}},
  };
  for (std::size_t i = 0; i < archives.size(); ++i) {
    const std::string zip = dir / ("hostile" + std::to_string(i) + ".zip");
    WriteZip(zip, archives[i]);
    const std::string out = dir / "Lens Database";
    EXPECT_NE(Archiver().Run(ImportCommand(zip, out)).code, 0) << i;
    // Even the good entry must be missing, so every entry is checked before anything is written.
    EXPECT_TRUE(!fs::exists(out) || fs::is_empty(out)) << i << ": nothing at all is extracted";
    EXPECT_FALSE(fs::exists(dir / "evil.txt")) << i;
    EXPECT_FALSE(fs::exists(absolute)) << i;
  }

  // A link already in the output folder is not followed either.
  dir.Write("outside/keep.txt", "keep");
  // out exists and is not empty, so the import goes into a folder already holding the link.
  dir.Write("out/placeholder", "");
  fs::create_symlink(dir / "outside", dir / "out/link");
  const std::string zip = dir / "through-link.zip";
  WriteZip(zip, {{"link/keep.txt", AE_IFREG, "overwritten"}});
  // Writing through out/link would reach outside, so the import fails and keep.txt stays
  // untouched.
  EXPECT_NE(Archiver().Run(ImportCommand(zip, dir / "out")).code, 0);
  EXPECT_EQ(ReadFile(dir / "outside/keep.txt"), "keep");
}

TEST(Archiver, ReadsFlaggedNamesAsUtf8AndOthersAsCodePage437UnlessUtf8) {
  struct Case {
    std::string stored;
    bool utf8Flag;
    std::string expected;
  };
  // The flagged name is read as UTF-8 and the unflagged name that is valid UTF-8 is kept as UTF-8.
  // The other names are read byte by byte as code page 437, as their expected forms show;
  // "\xC9\xCD" is not valid UTF-8.
  const std::vector<Case> cases = {
      {"flagged/\xC3\xA4\xC3\xB6 \xC3\xBC.png", true, "flagged/äö ü.png"},
      {"earlier export \xC3\xA4\xC3\xB6.png", false, "earlier export äö.png"},  // UTF-8, no flag
      {"dos \x84\x94\x81.png", false, "dos äöü.png"},
      {"dos \xC9\xCD\xBB \xE1.png", false, "dos ╔═╗ ß.png"},
  };
  std::vector<RawZipEntry> entries;
  // Each file's content is its expected name, so reading it back by that name checks the decoding.
  for (const Case& c : cases) entries.push_back({c.stored, c.expected, c.utf8Flag});
  TempDir dir;
  const std::string zip = dir.Write("names.zip", RawZip(entries));
  const auto result = Archiver().Run(ImportCommand(zip, dir / "out"));
  ASSERT_EQ(result.code, 0) << result.message;
  for (const Case& c : cases) EXPECT_EQ(ReadFile(dir / ("out/" + c.expected)), c.expected);
  // uselocale with a null locale only queries; LC_GLOBAL_LOCALE shows that any thread locale the
  // archiver set was undone.
  EXPECT_EQ(uselocale(locale_t{}), LC_GLOBAL_LOCALE) << "the thread's locale is given back";
}

constexpr std::uint64_t kRoomyDiskBytes = std::uint64_t{1} << 40;
constexpr std::size_t kBigFileBytes = 100000;
// SmallDisk reports the extraction margin plus 50000 bytes, so a 100000-byte file cannot fit while
// the margin is kept.
constexpr std::uint64_t kSmallDiskBytes = kBigFileBytes / 2;
constexpr std::uint32_t kLargestPlainStatedSize = 0xFFFFFFF0u;  // all ones would mean a zip64 field
constexpr int kDeepLevels = 30;
constexpr std::size_t kLongComponentBytes = 200;

std::optional<std::uint64_t> RoomyDisk(const std::string&) { return kRoomyDiskBytes; }
std::optional<std::uint64_t> SmallDisk(const std::string&) { return kExtractFreeSpaceMarginBytes + kSmallDiskBytes; }

TEST(Archiver, RefusesWhatWouldNotFitOrOutgrowsItsSizeBeforeWritingIt) {
  TempDir dir;
  dir.Write("out/keep.txt", "keep");
  const auto before = Tree(dir / "out");
  std::string deep;
  for (int level = 0; level < kDeepLevels; ++level) deep += std::string(kLongComponentBytes, 'd') + "/";
  // 30 levels of 201 bytes make 6030 bytes, past PATH_MAX.
  static_assert(kDeepLevels * (kLongComponentBytes + 1) > PATH_MAX);
  const std::string big = Binary(kBigFileBytes);
  struct Case {
    std::string what;
    std::vector<RawZipEntry> entries;
    FreeSpaceProbe disk;
  };
  const std::vector<Case> cases = {
      {"a path too long to remove again", {{"ok.png", "x"}, {deep + "deep.png", "x"}}, RoomyDisk},
      {"a name too long", {{"ok.png", "x"}, {"sub/" + std::string(NAME_MAX + 1, 'n'), "x"}}, RoomyDisk},
      {"more than any history",
       {{"a", "x", false, kLargestPlainStatedSize}, {"b", "x", false, kLargestPlainStatedSize},
        {"c", "x", false, kLargestPlainStatedSize}},
       RoomyDisk},
      {"more than the disk holds", {{"big.bin", big}}, SmallDisk},
      {"data beyond its stated size", {{"bomb.bin", big, false, 1}}, RoomyDisk},
  };
  for (const Case& c : cases) {
    const std::string zip = dir.Write("refused.zip", RawZip(c.entries));
    // FileStepsSoFar must then stay 0, proving each refusal comes before the first write.
    SetFileFaultPlan({});  // counts the file writes from here
    EXPECT_NE(Archiver(c.disk).Run(ImportCommand(zip, dir / "out")).code, 0) << c.what;
    EXPECT_EQ(FileStepsSoFar(), 0u) << c.what << ": nothing is written";
    EXPECT_EQ(Tree(dir / "out"), before) << c.what;
  }
  const std::string fits = dir.Write("fits.zip", RawZip({{"big.bin", big}}));
  // The same 100000-byte entry succeeds on RoomyDisk, so the SmallDisk refusal was about free
  // space alone.
  EXPECT_EQ(Archiver(RoomyDisk).Run(ImportCommand(fits, dir / "out")).code, 0) << "the same file fits a roomy disk";
}

TEST(Archiver, AnImportThatCannotWriteLeavesTheOutputFolderAsItWas) {
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "L");
  const std::string zip = dir / "h.zip";
  ASSERT_EQ(Archiver().Run(ExportCommand(zip, dir / "L")).code, 0);
  dir.Write("out/DockHistory.dat", "older content");
  // small starts like out and is the target of the file-size-limit child below.
  dir.Write("small/DockHistory.dat", "older content");
  const auto before = Tree(dir / "out");

  // Every failed run must leave out as before, DockHistory.dat included, and the final run that
  // gets through makes out equal to the source tree.
  const std::size_t failures = SweepDiskFull(ImportCommand(zip, dir / "out"), [&](std::size_t k) {
    EXPECT_EQ(Tree(dir / "out"), before) << "disk full from write " << k;
  });
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, kSweepLimit) << "the import never got through";
  EXPECT_EQ(Tree(dir / "out"), expected);

  // A write the system refuses for real: past the file size limit write(2) fails, as on a full
  // disk, and libarchive reports that as a mere warning.
  constexpr rlim_t kFileSizeLimit = kPhotoBytes / 3;
  const pid_t pid = fork();
  if (pid == 0) {
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the child.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{kFileSizeLimit, kFileSizeLimit};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(2);
    // The child exits 0 on success, 1 on failure and 2 if the limit could not be set; only 1
    // passes.
    _exit(Archiver().Run(ImportCommand(zip, dir / "small")).code == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_EQ(Tree(dir / "small"), before);
}

TEST(Archiver, AnExportThatCannotWriteLeavesNoArchive) {
  TempDir dir;
  const auto expected = MakeLensDatabase(dir, "L");
  const std::string zip = dir / "h.zip";
  // A failed run must leave no zip at all, not even a partial one.
  const std::size_t failures = SweepDiskFull(ExportCommand(zip, dir / "L"), [&](std::size_t k) {
    EXPECT_FALSE(fs::exists(zip)) << "disk full from write " << k;
  });
  EXPECT_GT(failures, 0u);
  EXPECT_LT(failures, kSweepLimit) << "the export never got through";
  // The archive from the run that got through must still round-trip.
  ASSERT_EQ(Archiver().Run(ImportCommand(zip, dir / "out")).code, 0);
  EXPECT_EQ(Tree(dir / "out"), expected);
}

}  // namespace
}  // namespace cbx::records
