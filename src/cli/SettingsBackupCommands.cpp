/*
 * Adds the `settings backup`, `restore` and `history` commands, which save the mounted lens's
 * settings to a JSON file, list the snapshots kept before each write, and write a file or a kept
 * snapshot back into the lens. Each command opens a LensSession, reads the lens, and only then
 * decides. Restore runs in a fixed order: it checks whether the snapshot fits the lens, prints the
 * differences, asks, writes through the controller, and then reads the lens back to compare. The
 * history numbers and `--snapshot N` both come from KeptNewestFirst, so the number a user sees in
 * one command picks the same file in the other.
 */
#include "cli/SettingsBackupCommands.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/DurableFile.h"
#include "app/FileBytes.h"
#include "app/Folders.h"
#include "cli/HexText.h"
#include "cli/LensSession.h"
#include "cli/RunBound.h"
#include "dock/IdentificationRules.h"
#include "lens/CustomisationRules.h"
#include "lens/SettingsDiff.h"
#include "lens/SettingsPlaces.h"
#include "lens/SettingsRestore.h"
#include "lens/SettingsSnapshot.h"
#include "lens/SnapshotStore.h"

namespace cbx::cli {

namespace {

constexpr double kDefaultWaitSeconds = 3;
constexpr int kNumberWidth = 3;  // the history's snapshot numbers line up

// The lens-connection options shared by all three commands, filled in by AddLensOptions.
struct LensArgs {
  std::string productInfo;
  double waitSeconds = kDefaultWaitSeconds;
  double timeoutSeconds = kReadingTimeoutSeconds;
};

struct BackupArgs {
  LensArgs lens;
  std::string file;
  bool yes = false;
};

// A snapshot of 0 means none was given, so FILE names the source; RunRestore accepts exactly one
// of the two.
struct RestoreArgs {
  LensArgs lens;
  std::string file;
  int snapshot = 0;  // 1 = the newest kept snapshot
  bool yes = false;
};

// A refusal: nothing is written.
int Refuse(const std::string& why) {
  // Every refusal goes to stderr and returns exit code 1, so callers can write `return
  // Refuse(...)`.
  std::cerr << "calibrix-cli: " << why << "; nothing was written\n";
  return 1;
}

// A question on the terminal; without one only --yes answers, and `refusal` says how.
bool Confirm(const std::string& question, bool yes, const std::string& refusal) {
  // With --yes the question is never shown, even on a terminal.
  if (yes) return true;
  // Without a terminal on stdin, no reply can be read, so the command refuses and prints the
  // `refusal` text, which names --yes.
  if (!::isatty(STDIN_FILENO)) {
    Refuse(refusal);
    return false;
  }
  std::cerr << question << " [y/N] " << std::flush;
  std::string reply;
  std::getline(std::cin, reply);
  // Only "y", "Y" or "yes" accept; an empty line, end of input or "YES" cancels.
  if (reply == "y" || reply == "Y" || reply == "yes") return true;
  Refuse("cancelled");
  return false;
}

// Builds the store on the data folder at each call; callers hold no store of their own.
lens::SnapshotStore Store() { return lens::SnapshotStore::InDataFolder(GetFolder(kFolderData)); }

std::string LensLine(const update::CLensUpdateInfoData& info) {
  // Falls back to the product code when the product has no name, so the code then appears twice.
  return (info.productName.empty() ? info.productCodeText : info.productName) + " (product " + info.productCodeText +
         ", S/N " + info.serialNumber + ", firmware " + info.rawVersion + ")";
}

// ---- settings backup ----

int RunBackup(const CliContext& context, const BackupArgs& args) {
  std::error_code ec;
  // The error_code overloads do not throw; an error reads as "not a folder" or "not there".
  if (std::filesystem::is_directory(args.file, ec)) return Refuse(args.file + " is a folder; name a file");
  // The existing-file question comes before the lens is opened, so a refusal costs no device read.
  if (std::filesystem::exists(args.file, ec) &&
      !Confirm(args.file + " exists. Replace it?", args.yes, args.file + " exists; add --yes to replace it")) {
    return 1;
  }
  LensSession session(context);
  if (const int code = session.Open(args.lens.productInfo, args.lens.waitSeconds, args.lens.timeoutSeconds)) {
    return code;
  }
  // The snapshot is tagged with the reason "backup".
  const lens::SettingsSnapshot snapshot = lens::SettingsSnapshot::Of(session.Model(), "backup");
  DurableFile out(args.file);
  // Commit runs only after Write succeeds; either failure ends up here, with the error number that
  // DurableFile keeps.
  if (!out.Write(snapshot.ToJson()) || !out.Commit()) {
    std::cerr << "calibrix-cli: cannot write " << args.file << ": " << std::strerror(out.Error()) << "\n";
    return 1;
  }
  std::cout << "Backed up the settings of " << LensLine(session.Info()) << " to " << args.file << "\n";
  return 0;
}

// ---- kept snapshots ----

std::optional<lens::SettingsSnapshot> LoadSnapshot(const std::string& path, std::string& why) {
  // Two failures are kept apart: a file that cannot be read, and a file whose JSON FromJson
  // rejects, with its error text.
  const std::optional<std::string> text = ReadFileBytes(path);
  if (!text) {
    why = "cannot read " + path;
    return std::nullopt;
  }
  std::string error;
  auto snapshot = lens::SettingsSnapshot::FromJson(*text, &error);
  if (!snapshot) why = path + " is not usable: " + error;
  return snapshot;
}

// The lens's kept snapshots, newest first: number N is element N - 1.
std::vector<std::string> KeptNewestFirst(const update::CLensUpdateInfoData& info) {
  // Reverses the order List returns, so the last one listed becomes number 1; for example, [a, b,
  // c] becomes [c, b, a], and `--snapshot 1` picks c.
  std::vector<std::string> files = Store().List(info.productCodeText, info.serialNumber);
  return {files.rbegin(), files.rend()};
}

// ---- settings restore ----

// Why the snapshot cannot go into this lens, in the terminal's words; empty when it can.
std::string RestoreRefusal(const lens::SettingsSnapshot& s, const lens::LensSettingsModel& model) {
  const update::CLensUpdateInfoData& info = model.LensInfo();
  // Maps each refusal kind from RefusalOf to a message that names the file's value and the lens's
  // value.
  switch (lens::RefusalOf(s, model)) {
    case lens::RestoreRefusal::kNone: return "";
    case lens::RestoreRefusal::kOtherProduct:
      return "the file holds the settings of product " + s.productCode + ", the mounted lens is product " +
             info.productCodeText;
    case lens::RestoreRefusal::kOtherMount:
      return "the file is of the lens on another kind of mount (mount code " +
             Hex(static_cast<std::uint32_t>(s.mountCode)) + ", the lens has " +
             Hex(static_cast<std::uint32_t>(info.mountCode)) + ")";
    case lens::RestoreRefusal::kOtherLayout:
      return "the lens's firmware " + info.rawVersion + " keeps its settings in another layout than the file's firmware " +
             s.firmwareVersion + " (the " + lens::SnapshotLayout::Of(info).FirstDifference(s.layout) + " differ)";
    case lens::RestoreRefusal::kNoArea: return "the file holds no settings area of this lens";
    case lens::RestoreRefusal::kNoRecord: return "the product information places no settings record in this lens";
    case lens::RestoreRefusal::kNotCustomisable: return "this lens cannot be customised";
    case lens::RestoreRefusal::kWriteLimit:
      // The limit is printed as an unsigned 16-bit number.
      return "this lens has taken its limit of " + std::to_string(static_cast<std::uint16_t>(info.DataWriteNumLimit)) +
             " settings writes and cannot be written any more";
  }
  return "";
}

using lens::RestoredImages;
using lens::RestoredOf;
using lens::SettingChange;

void PrintChanges(const std::vector<SettingChange>& changes, const lens::LensSettingsModel& model) {
  std::cout << "Restoring changes:\n";
  for (const SettingChange& change : changes) std::cout << "  " << change.text << "\n";
  const update::CLensUpdateInfoData& info = model.LensInfo();
  // Only ml-mount lenses show the write count, because their settings writes are limited.
  if (model.IsMlMount()) {
    std::cout << "Settings writes: " << lens::WriteCount(model.writeCounter) << " of "
              << static_cast<std::uint16_t>(info.DataWriteNumLimit) << " taken; this restore takes one more.\n";
  }
}

// The question before the write: a lens of another serial number is named in it.
bool MayRestore(const lens::SettingsSnapshot& s, const update::CLensUpdateInfoData& info, bool yes) {
  // A file from another serial number gets its own question and refusal text, naming both serial
  // numbers, so --yes is a deliberate choice.
  if (s.serialNumber != info.serialNumber) {
    return Confirm("The file is of S/N " + s.serialNumber + "; the mounted lens is S/N " + info.serialNumber +
                       ". Restore its settings into this lens?",
                   yes, "the file is of another lens (S/N " + s.serialNumber + "); add --yes to restore it into S/N " +
                            info.serialNumber);
  }
  return Confirm("Restore these settings?", yes, "add --yes to restore without a question");
}

// Writes the restored images through the screens' writers; the exit code.
int WriteRestored(LensSession& session, const RestoredImages& restored) {
  bool failed = false;
  // The controller calls the lambda to install the restored images into the model before it writes
  // them; `failed` tells Failure how to report a false result.
  const bool written = session.Controller().WriteSavedSettings(
      failed, [&](lens::LensSettingsModel& model) { lens::InstallRestored(model, restored); });
  return written ? 0 : session.Failure(failed, "restored");
}

// After a failed write: what the lens holds and where its settings before are kept.
void ExplainFailedRestore(LensSession& session) {
  const std::string& kept = session.Controller().LastSnapshotPath();
  // With no kept path there is nothing to point the user to, so nothing is printed.
  if (kept.empty()) return;
  std::cerr << "calibrix-cli: the restore stopped part way: the lens may hold some of the restored settings and "
               "the rest as before. Its settings before the restore are kept in "
            << kept << "; `calibrix-cli settings restore --snapshot 1` puts them back\n";
}

// Reads the lens again and compares the area that holds its settings with what was sent.
// `wholeArea` says whether that is the file's whole area or only its settings places (the
// rest being the lens's own bytes, as for another lens of the product).
int VerifyRestore(LensSession& session, const lens::Image& sent, bool wholeArea) {
  bool failed = false;
  // Rereads both areas into the session's model, so the comparison below sees what the lens now
  // holds.
  if (!session.Controller().BothDataRead(failed, false)) return session.Failure(failed, "read back");
  const lens::LensSettingsModel& model = session.Model();
  const bool ml = model.IsMlMount();
  // An ml-mount lens keeps its settings in the CS area; other lenses keep them in the AF area.
  const char* area = ml ? "CS" : "AF";
  // `sent` was taken after the write, so it already carries the new write count, and the whole
  // image can be compared.
  if (lens::SettingsArea(model) != sent) {
    std::cerr << "calibrix-cli: the lens's " << area << " area read back differs from what the restore wrote\n";
    return 1;
  }
  std::cout << "Read back: the lens's " << area << " area equals the file's "
            << (wholeArea ? "byte for byte" : "in every settings place (the other bytes are the lens's own)")
            << (ml ? ", its write counter excepted (now " + std::to_string(lens::WriteCount(model.writeCounter)) + ")"
                   : std::string())
            << ".\n";
  return 0;
}

// The snapshot the arguments name: a file, or a kept snapshot of the mounted lens.
std::optional<lens::SettingsSnapshot> ChosenSnapshot(const RestoreArgs& args, const update::CLensUpdateInfoData& info,
                                                     std::string& why) {
  // Without --snapshot, the FILE argument is loaded.
  if (args.snapshot == 0) return LoadSnapshot(args.file, why);
  const std::vector<std::string> kept = KeptNewestFirst(info);
  // --snapshot is positive, as checked when the option is parsed, so only the upper bound needs
  // checking here; for example, with 2 kept snapshots, --snapshot 3 is refused with "this lens has
  // 2 kept snapshots, not 3".
  if (static_cast<std::size_t>(args.snapshot) > kept.size()) {
    why = "this lens has " + std::to_string(kept.size()) + " kept snapshots, not " + std::to_string(args.snapshot);
    return std::nullopt;
  }
  return LoadSnapshot(kept[static_cast<std::size_t>(args.snapshot) - 1], why);
}

int RunRestore(const CliContext& context, const RestoreArgs& args) {
  // If both FILE and --snapshot are given, or neither is, the two sides of == match and the
  // command is refused.
  if (args.file.empty() == (args.snapshot == 0)) return Refuse("name either a FILE or --snapshot N");
  std::string why;
  // A bad FILE is refused before any device is opened; ChosenSnapshot loads it again once the
  // session is open.
  if (!args.file.empty() && !LoadSnapshot(args.file, why)) return Refuse(why);
  LensSession session(context);
  if (const int code = session.Open(args.lens.productInfo, args.lens.waitSeconds, args.lens.timeoutSeconds)) {
    return code;
  }
  lens::LensSettingsModel& model = session.Model();
  // Kept snapshots are looked up by the product code and serial number of the lens that is
  // actually mounted.
  const std::optional<lens::SettingsSnapshot> snapshot = ChosenSnapshot(args, session.Info(), why);
  if (!snapshot) return Refuse(why);
  // Fit is checked before the restored images are built, so RestoredOf only sees a snapshot that
  // fits the lens.
  if (const std::string refusal = RestoreRefusal(*snapshot, model); !refusal.empty()) return Refuse(refusal);

  const RestoredImages restored = RestoredOf(*snapshot, model);
  // Compares the current model with a model built from the restored images; an empty diff means
  // the write would change nothing, and it is skipped.
  const auto changes = lens::DiffSettings(model, lens::ModelWithImages(session.Info(), restored.af, restored.cs));
  if (changes.empty()) {
    std::cout << "The lens already holds these settings; nothing was written.\n";
    return 0;
  }
  PrintChanges(changes, model);
  // The question comes after the changes are printed, so the user answers knowing what will
  // change.
  if (!MayRestore(*snapshot, session.Info(), args.yes)) return 1;
  if (const int code = WriteRestored(session, restored)) {
    // The partial-restore explanation is printed only when the controller did not refuse the
    // snapshot.
    if (!session.Controller().SnapshotRefused()) ExplainFailedRestore(session);
    return code;
  }
  std::cout << "Restored the settings of " << snapshot->takenUtc << " into " << LensLine(session.Info()) << ".\n"
            << "The lens's settings before are kept in " << session.Controller().LastSnapshotPath() << "\n";
  // The images now hold exactly what was sent (with the lens's new write count).
  const bool ml = model.IsMlMount();
  const lens::Image sent = lens::SettingsArea(model);
  // wholeArea is true when the restored area equals the snapshot's own area, meaning the file's
  // whole area was written and not only its settings places.
  return VerifyRestore(session, sent, (ml ? restored.cs : restored.af) == (ml ? snapshot->csArea : snapshot->afArea));
}

// ---- settings history ----

// What the write a snapshot was kept before did, in a few words.
std::string WriteWords(const std::string& reason) {
  // Maps the reason tokens stored in snapshots to words; any other token, such as "reset" or
  // "restore", is printed as it is.
  if (reason == "af-write") return "AF fine-adjustment write";
  if (reason == "cs-write") return "settings write";
  if (reason == "restore-after-update") return "restore after a firmware update";
  return reason;  // "reset", "restore"
}

int RunHistory(const CliContext& context, const LensArgs& args) {
  LensSession session(context);
  if (const int code = session.Open(args.productInfo, args.waitSeconds, args.timeoutSeconds)) return code;
  const update::CLensUpdateInfoData& info = session.Info();
  const std::vector<std::string> kept = KeptNewestFirst(info);
  std::cout << "Snapshots of " << LensLine(info) << ", newest first:\n";
  if (kept.empty()) std::cout << "  none kept in " << Store().Folder() << "\n";
  // Every entry gets its number, even an unreadable one, so the numbers match what `--snapshot N`
  // picks in ChosenSnapshot.
  for (std::size_t n = 0; n < kept.size(); ++n) {
    std::string why;
    const auto s = LoadSnapshot(kept[n], why);
    std::cout << std::setw(kNumberWidth) << n + 1 << "  ";
    if (!s) {
      std::cout << why << "\n";
      continue;
    }
    std::cout << s->takenUtc << "  firmware " << s->firmwareVersion << "  before " << WriteWords(s->reason) << ":  ";
    // A snapshot in another layout is not diffed; RestoreRefusal would refuse it anyway.
    if (!lens::SnapshotLayout::Of(info).FirstDifference(s->layout).empty()) {
      std::cout << "other layout: cannot be restored with this firmware\n";
      continue;
    }
    const RestoredImages restored = RestoredOf(*s, session.Model());
    // Shows, in one line, what restoring this snapshot would change compared with the lens as it
    // is now.
    std::cout << lens::ShortDiffLine(lens::DiffSettings(session.Model(), lens::ModelWithImages(info, restored.af, restored.cs))) << "\n";
  }
  std::cout << "Restore one with `calibrix-cli settings restore --snapshot N`.\n";
  return 0;
}

// ---- options ----

constexpr const char* kProductInfoHelp =
    "The lens's product information file (.ini), which says where its settings live. Without it the update server "
    "is asked as the update check does, and the lens history's record of the lens stands in";

void AddLensOptions(CLI::App* command, LensArgs& args) {
  // The product-info path must name an existing file; this is checked when the arguments are
  // parsed.
  command->add_option("--product-info", args.productInfo, kProductInfoHelp)->check(CLI::ExistingFile);
  command->add_option("--wait", args.waitSeconds, "Seconds to wait for a device (default 3)")
      ->check(CLI::NonNegativeNumber);
  // The help shows the default taken from kReadingTimeoutSeconds.
  command->add_option("--timeout", args.timeoutSeconds, "Seconds the whole command may take")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
}

}  // namespace

void AddSettingsBackupCommands(CLI::App* settings, CliContext& context) {
  // The arguments are held in shared_ptrs captured by the callbacks, so they live past this
  // function while CLI11 fills them and runs the callbacks; `context` is captured by reference and
  // must outlive the parse.
  auto backup = std::make_shared<BackupArgs>();
  auto* backupCommand = settings->add_subcommand("backup", "Read the lens's settings and keep them in FILE (JSON)");
  backupCommand->add_option("FILE", backup->file, "The backup file to write")->required();
  backupCommand->add_flag("--yes", backup->yes, "Replace FILE when it exists");
  AddLensOptions(backupCommand, backup->lens);
  backupCommand->callback([backup, &context] { context.exitCode = RunBackup(context, *backup); });

  auto restore = std::make_shared<RestoreArgs>();
  auto* restoreCommand = settings->add_subcommand(
      "restore",
      "Put the settings of a backup FILE, or of a kept snapshot, back into the lens: shows what changes, asks, "
      "writes, and reads the lens back to check it");
  // FILE is not marked required, because --snapshot can stand in for it; RunRestore checks that
  // exactly one is given.
  restoreCommand->add_option("FILE", restore->file, "A backup file of this lens (or of one of its product)");
  restoreCommand->add_option("--snapshot", restore->snapshot, "The kept snapshot N that `settings history` lists")
      ->check(CLI::PositiveNumber);
  restoreCommand->add_flag("--yes", restore->yes, "Restore without asking, also into a lens of another serial number");
  AddLensOptions(restoreCommand, restore->lens);
  // The exit code goes into the shared context, where the caller picks it up after parsing.
  restoreCommand->callback([restore, &context] { context.exitCode = RunRestore(context, *restore); });

  auto history = std::make_shared<LensArgs>();
  auto* historyCommand = settings->add_subcommand(
      "history", "List the snapshots kept of the mounted lens before each settings write, newest first");
  AddLensOptions(historyCommand, *history);
  historyCommand->callback([history, &context] { context.exitCode = RunHistory(context, *history); });
}

}  // namespace cbx::cli
