/*
 * Adds the `settings` command, with `dump` and `set`, plus the backup commands. `dump` opens a
 * LensSession and prints the custom settings and the AF table as text or JSON, optionally with the
 * raw images. `set` works in stages: it parses the --af-cell texts, refuses option combinations
 * that no lens accepts, opens the lens, refuses values this lens does not offer, then either
 * resets or edits the model and writes only the areas that changed. After that it reloads from the
 * images and prints the result. Each command's arguments live in a shared_ptr that CLI11 fills
 * before the command's callback runs.
 */
#include "cli/SettingsCommands.h"

#include <iostream>
#include <algorithm>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>

#include "lens/AfGridView.h"
#include "cli/HexText.h"
#include "cli/LensSession.h"
#include "cli/RunBound.h"
#include "cli/SettingsBackupCommands.h"
#include "lens/SettingsText.h"
#include "lens/CustomisationRules.h"
#include "lens/SettingsWorkers.h"

namespace cbx::cli {

using lens::AfCellRef;
using lens::AfCellTarget;
using lens::AfGridView;
using lens::ParseAfCellRef;
using lens::ImageJson;
using lens::ThreeWayName;

namespace {

struct DumpArgs {
  bool json = false;
  bool raw = false;
  std::string productInfo;
  double waitSeconds = 3;
  double timeoutSeconds = kReadingTimeoutSeconds;
};

// ordered_json keeps the keys in the order they are inserted, so the output always starts with
// productCode and mountCode.
nlohmann::ordered_json SettingsJson(const update::CLensUpdateInfoData& info, const lens::LensSettingsModel& model) {
  nlohmann::ordered_json out;
  out["productCode"] = info.productCodeText;
  out["mountCode"] = Hex(static_cast<std::uint32_t>(info.mountCode));
  out["cs"] = CsRecordJson(model);
  out["af"] = AfTableJson(model);
  return out;
}

int RunDump(const CliContext& context, const DumpArgs& args) {
  LensSession session(context);
  if (const int code = session.Open(args.productInfo, args.waitSeconds, args.timeoutSeconds)) return code;
  const lens::LensSettingsModel& model = session.Model();
  if (args.json) {
    auto out = SettingsJson(session.Info(), model);
    if (args.raw) {
      // With --raw and --json, both images are added as hex under "raw"; without --json, PrintText
      // receives the flag instead.
      out["raw"] = {{"af", ImageJson(model.AfImage)}, {"cs", ImageJson(model.CsImage)}};
    }
    std::cout << out.dump(2) << "\n";
  } else {
    PrintText(model, args.raw);
  }
  return 0;
}

// ---- settings set ----

struct SetArgs {
  std::string productInfo;
  double waitSeconds = 3;
  double timeoutSeconds = kReadingTimeoutSeconds;
  bool json = false;
  // 0 means no --mode was given; the option only accepts 1 or 2.
  int mode = 0;
  // The int options that follow use -1 for "not given"; AddWordOption turns each word into its
  // number.
  int afSpeed = -1;
  int osMode = -1;
  std::vector<int> limiter;
  int manualOverride = -1;  // 1 on, 0 off
  // A separate flag, because any int could be a level the user typed; the set callback fills it
  // from the option's count.
  bool hasManualOverrideLevel = false;
  int manualOverrideLevel = 0;
  int afFunction = -1;  // 1 AF-ON, 0 AFL
  int mfSensitivity = -1;
  std::vector<std::string> afCells;
  bool reset = false;

  // The values that belong to a custom mode and therefore need --mode.
  bool ModeValues() const { return afSpeed >= 0 || osMode >= 0 || !limiter.empty(); }
  // True when any value of the CS record is asked for, including the mode values.
  bool CsValues() const {
    return ModeValues() || manualOverride >= 0 || hasManualOverrideLevel || afFunction >= 0 || mfSensitivity >= 0;
  }
};

// A refusal: nothing is written.
int Refuse(const std::string& why) {
  std::cerr << "calibrix-cli: " << why << "; nothing was written\n";
  return 1;
}

// Adds a plus sign only to positive numbers: 5 gives "+5", 0 gives "0", -3 gives "-3".
std::string Signed(int value) { return (value > 0 ? "+" : "") + std::to_string(value); }

// Checks every requested value against the device class and what the lens offers, before
// anything is changed. An empty text means allowed.
std::string RefusalOf(const SetArgs& args, const lens::LensSettingsModel& model, const update::CLensUpdateInfoData& info) {
  const bool ml = model.IsMlMount();
  const lens::CustomisationRights rights = lens::RightsOf(info);
  // The write-limit check on ml-mount lenses comes first, so a lens that cannot be written is
  // refused whatever was asked; MFSensCtrl of 0 is reported as not customisable at all.
  if (ml && !lens::CustomisationAllowed(info, model.writeCounter)) {
    if (info.MFSensCtrl == 0) return "this lens cannot be customised";
    return "this lens has taken its limit of " + std::to_string(static_cast<std::uint16_t>(info.DataWriteNumLimit)) +
           " settings writes and cannot be customised any more";
  }
  const char* const onlyStandard = " is not a setting of an ml-mount lens";
  // --reset returns here, because RefusalWithoutLens has already made sure nothing else was given
  // with it.
  if (args.reset) return rights.resetAll ? "" : "this lens offers no reset of its settings";
  if (args.ModeValues() && !rights.customModes) return "this lens offers no custom modes";
  if (args.afSpeed >= 0) {
    if (ml) return std::string("AF speed") + onlyStandard;
    if (!rights.afSpeed) return "this lens offers no AF speed setting";
  }
  if (args.osMode >= 0 && !rights.osMode) return "this lens offers no OS mode setting";
  if (!args.limiter.empty()) {
    if (!rights.focusLimiter) return "this lens offers no focus limiter";
    // The option accepts one or two values, and the count is checked against the mount here; for
    // example, `--limiter 3` on a standard lens is refused.
    if (ml && args.limiter.size() != 1) return "an ml-mount lens takes one focus-limiter position";
    if (!ml && args.limiter.size() != 2) return "the focus limiter of this lens takes two handle indices";
    if (ml && model.EncoderPositionCount() == 0) return "this lens names no focus-limiter positions";
  }
  if (args.manualOverride >= 0 || args.hasManualOverrideLevel) {
    if (ml) return std::string("manual override") + onlyStandard;
    if (!rights.manualOverride) return "this lens offers no manual override setting";
  }
  if (args.afFunction >= 0) {
    if (ml) return std::string("the AF function button") + onlyStandard;
    if (!rights.afFunction) return "this lens offers no AF function button setting";
  }
  if (args.mfSensitivity >= 0) {
    if (!ml) return "MF sensitivity is a setting of ml-mount lenses only";
    if (!rights.mfSensitivity) return "this lens offers no MF sensitivity setting";
  }
  if (!args.afCells.empty()) {
    if (ml) return std::string("AF fine adjustment") + onlyStandard;
    if (!rights.afFineAdjustment) return "this lens offers no AF fine adjustment";
    if (!model.CurrentAfSet()) return "this lens has no AF table for its mount";
  }
  return "";
}

// Applies the CS edits as the screens do; fills `changes` with what each became. An empty
// result means success, else why the edit is refused.
std::string ApplyCsEdits(const SetArgs& args, lens::LensSettingsModel& model, std::vector<std::string>& changes) {
  // selectedMode is set before the setters run, so they change the mode given by --mode.
  if (args.ModeValues()) {
    model.selectedMode = args.mode;
    const std::string mode = "custom mode " + std::to_string(args.mode) + " ";
    if (args.afSpeed >= 0) {
      model.SetAfSpeed(args.afSpeed);
      changes.push_back(mode + "AF speed: " + ThreeWayName(args.afSpeed, false));
    }
    if (args.osMode >= 0) {
      model.SetOsMode(args.osMode);
      changes.push_back(mode + "OS mode: " + ThreeWayName(args.osMode, true));
    }
    if (model.IsMlMount() && !args.limiter.empty()) {
      // An ml-mount lens takes a single clamped position; the second limiter value passed is 0.
      const int position = lens::ClampMlLimiterPosition(model, args.limiter[0]);
      model.SetLimiter(position, 0);
      changes.push_back(mode + "limiter position: " + std::to_string(position));
    } else if (!args.limiter.empty()) {
      const int a = lens::ClampLimiterIndex(model, args.limiter[0]);
      const int b = lens::ClampLimiterIndex(model, args.limiter[1]);
      model.SetLimiter(a, b);
      // The two handles are stored in the order given, but reported low to high: `--limiter 7,2`
      // prints "2..7".
      changes.push_back(mode + "limiter: " + std::to_string(std::min(a, b)) + ".." + std::to_string(std::max(a, b)));
    }
  }
  if (args.manualOverride >= 0 || args.hasManualOverrideLevel) {
    // The manual-override word is read from the lens first, so a change to the switch or the level
    // keeps the other part.
    if (!lens::LoadManualOverride(model)) return "the manual override cannot be read from the lens";
    if (args.manualOverride >= 0) {
      model.SetMfSwitch(args.manualOverride == 1);
      changes.push_back(std::string("manual override: ") + (args.manualOverride == 1 ? "on" : "off"));
    }
    if (args.hasManualOverrideLevel) {
      // The level is offered only while the override is on.
      if (!lens::MfSwitchOn(model.mfWord)) return "the manual-override level can be set only while manual override is on";
      model.SetMfLevel(args.manualOverrideLevel);
      // Reports the level read back from the word, so a clamped level shows as stored.
      changes.push_back("manual override level: " + std::to_string(lens::MfLevel(model.mfWord)));
    }
  }
  if (args.afFunction >= 0) {
    model.SetAfFunction(args.afFunction == 1);
    changes.push_back(std::string("AF function button: ") + (args.afFunction == 1 ? "AF-ON" : "AFL"));
  }
  if (args.mfSensitivity >= 0) {
    // The word option only yields 0, 1 or 2, so the cast stays within the three sensitivities that
    // the word table names.
    const auto value = static_cast<lens::MfSensitivity>(args.mfSensitivity);
    model.SetMfSensitivity(value);
    changes.push_back(std::string("MF sensitivity: ") + SensitivityName(value));
  }
  return "";
}

// The AF grid cells edited as the screen's slider does.
std::string ApplyAfEdits(const std::vector<AfCellRef>& edits, lens::LensSettingsModel& model,
                         std::vector<std::string>& changes) {
  if (edits.empty()) return "";
  // The grid view is loaded once and shared by every edit.
  std::optional<AfGridView> view = LoadAfGridView(model);
  if (!view) return "this lens has no AF table for its mount";
  for (const AfCellRef& edit : edits) {
    const AfCellTarget target = ResolveAfCell(edit, *view);
    // The first cell that cannot be resolved ends the command; the edits already made stay only in
    // the model, because the refusal stops before any write.
    if (!target.error.empty()) return target.error;
    lens::EditAfCell(model, view->grids, target.grid, target.cell, edit.value);
    const auto& grid = view->grids[static_cast<std::size_t>(target.grid)];
    // The value is read back from the grid after EditAfCell, so a clamped value shows as stored,
    // for example +20 for 25.
    changes.push_back("AF " + view->focalLengths[static_cast<std::size_t>(target.grid)] + ", " +
                      view->zones[static_cast<std::size_t>(target.cell)] + ": " +
                      Signed(grid.value[static_cast<std::size_t>(target.cell)]));
  }
  return "";
}

// What a set command changed and which data areas went to the lens.
struct SetResult {
  std::vector<std::string> changes;
  bool writeCs = false;
  bool writeAf = false;
};

// Why the options cannot be set whatever the lens; empty when they can.
std::string RefusalWithoutLens(const SetArgs& args, const std::vector<AfCellRef>& afEdits) {
  // Rules that need no lens, checked before a device is opened.
  if (!args.reset && !args.CsValues() && afEdits.empty()) return "there is nothing to set";
  if (args.reset && (args.CsValues() || !afEdits.empty() || args.mode != 0)) {
    return "--reset cannot be combined with other values";
  }
  // For example, `--af-speed speed` alone is refused here, and so is `--mode 1` with no mode
  // value.
  if (args.ModeValues() && args.mode == 0) return "custom-mode values need --mode 1 or --mode 2";
  if (args.mode != 0 && !args.ModeValues()) return "--mode needs a custom-mode value to set";
  return "";
}

// --reset: the exit code, 0 once the lens holds its defaults.
int ResetSettings(LensSession& session, SetResult& result) {
  lens::LensSettingsModel& model = session.Model();
  bool failed = false;
  if (model.IsMlMount()) {
    // An ml-mount reset only covers the custom modes and MF sensitivity, and it goes out as one CS
    // write.
    model.ResetEditedValues();
    model.SetMfSensitivity(lens::MfSensitivity::kNormal);
    if (!session.Controller().CSDataWrite(failed)) return session.Failure(failed, "reset");
    result.writeCs = true;
    result.changes.push_back("custom modes and MF sensitivity reset");
  } else {
    // A standard lens resets all its data through the controller, so both areas are counted as
    // written.
    if (!session.Controller().ResetCustomData(failed, false)) return session.Failure(failed, "reset");
    result.writeCs = result.writeAf = true;
    result.changes.push_back("all settings reset");
  }
  return 0;
}

// Applies the edits and decides what to write; the exit code of a refusal, else 0.
int ApplyEdits(LensSession& session, const SetArgs& args, const std::vector<AfCellRef>& afEdits, SetResult& result) {
  lens::LensSettingsModel& model = session.Model();
  try {
    // The CS edits run before the AF edits, and the first refusal stops the command before
    // anything is written.
    if (std::string why = ApplyCsEdits(args, model, result.changes); !why.empty()) return Refuse(why);
    if (std::string why = ApplyAfEdits(afEdits, model, result.changes); !why.empty()) {
      return Refuse(why);
    }
    const bool ml = model.IsMlMount();
    // Like a screen's Write button: only what differs from the lens goes out, so an ml-mount
    // lens does not spend one of its limited writes on values it already holds.
    result.writeCs = args.CsValues() && (model.IsChangeCSDoubleData() ||
                                         (ml ? model.IsMfSensitivityChanged()
                                             : model.IsChangeMFData() || model.IsAfFunctionChanged()));
    result.writeAf = !afEdits.empty() && model.IsChangeAFData();
  } catch (const lens::LensModelArgumentError& e) {
    return Refuse(std::string("the product information does not fit this lens (") + e.what() + ")");
  }
  return 0;
}

// Writes what ApplyEdits decided; the exit code, 0 once written.
int WriteEdits(LensSession& session, const SetResult& result) {
  bool failed = false;
  // CS goes first; if it fails, AF is not attempted.
  if (result.writeCs && !session.Controller().CSDataWrite(failed)) return session.Failure(failed, "written");
  if (result.writeAf && !session.Controller().AFDataWrite(failed)) {
    // A CS write that has already gone out cannot be taken back, so the partial result is stated
    // before the failure.
    if (result.writeCs) std::cerr << "calibrix-cli: the custom settings were written, the AF fine adjustment was not\n";
    return session.Failure(failed, "written");
  }
  return 0;
}

void PrintSetResult(const SetArgs& args, const update::CLensUpdateInfoData& info,
                    const lens::LensSettingsModel& model, const SetResult& result) {
  if (args.json) {
    auto out = SettingsJson(info, model);
    // "written" is always an array, empty when nothing was written.
    nlohmann::ordered_json written = nlohmann::ordered_json::array();
    if (result.writeCs) written.push_back("cs");
    if (result.writeAf) written.push_back("af");
    out["written"] = written;
    out["changes"] = result.changes;
    std::cout << out.dump(2) << "\n";
    return;
  }
  for (const std::string& change : result.changes) std::cout << "Set " << change << "\n";
  if (!result.writeCs && !result.writeAf) {
    std::cout << "The lens already holds these values; nothing was written.\n";
  } else {
    std::cout << "Wrote "
              << (result.writeCs && result.writeAf ? "the custom settings and the AF fine adjustment"
                  : result.writeCs                 ? "the custom settings"
                                                   : "the AF fine adjustment")
              << ". The lens now holds:\n";
  }
  // The text output always ends with the full settings as they are now, even when nothing was
  // written.
  PrintText(model, false);
}

int RunSet(const CliContext& context, const SetArgs& args) {
  std::vector<AfCellRef> afEdits;
  // Every --af-cell text is parsed before the lens is opened, so a typo costs no device session.
  for (const std::string& text : args.afCells) {
    const auto edit = ParseAfCellRef(text);
    if (!edit) return Refuse("--af-cell takes GRID:CELL=VALUE, not '" + text + "'");
    afEdits.push_back(*edit);
  }
  if (const std::string why = RefusalWithoutLens(args, afEdits); !why.empty()) return Refuse(why);

  LensSession session(context);
  if (const int code = session.Open(args.productInfo, args.waitSeconds, args.timeoutSeconds)) return code;
  // The checks against this lens come before any model edit, so a refused value leaves the model
  // as it was read.
  if (const std::string why = RefusalOf(args, session.Model(), session.Info()); !why.empty()) return Refuse(why);

  SetResult result;
  if (args.reset) {
    if (const int code = ResetSettings(session, result)) return code;
  } else {
    if (const int code = ApplyEdits(session, args, afEdits, result)) return code;
    if (const int code = WriteEdits(session, result)) return code;
  }
  // Rebuilds the shown values from the images after the write or reset, so the output reflects
  // what the images hold.
  ReloadFromImages(session.Model());
  PrintSetResult(args, session.Info(), session.Model(), result);
  return 0;
}

// An option given as one of a few words, each standing for a number; `shown` lists the words
// in the order the help names them.
void AddWordOption(CLI::App* command, const std::string& name, int& value, const std::map<std::string, int>& words,
                   const std::string& help, const std::string& shown) {
  // The transformer replaces the word with its number and rejects any other word, ignoring case;
  // option_text sets the word list shown in the help.
  command->add_option(name, value, help)
      ->transform(CLI::CheckedTransformer(words, CLI::ignore_case))
      ->option_text(shown);
}

constexpr const char* kProductInfoHelp =
    "The lens's product information file (.ini), which says where its settings live. Without it the "
    "update server is asked as the update check does, and the lens history's record of the lens stands in "
    "when the server gives nothing usable";

// settings dump
void AddDumpCommand(CLI::App* settings, CliContext& context) {
  auto args = std::make_shared<DumpArgs>();
  auto* dump = settings->add_subcommand("dump", "Read the lens's custom settings and AF fine adjustment and print them");
  dump->add_flag("--json", args->json, "Print JSON");
  dump->add_flag("--raw", args->raw, "Also print the raw data-area images as hex");
  // The lens options here are set up like AddLensOptions in the backup commands, so `dump` and
  // `set` accept the same connection options.
  dump->add_option("--product-info", args->productInfo, kProductInfoHelp)->check(CLI::ExistingFile);
  dump->add_option("--wait", args->waitSeconds, "Seconds to wait for a device (default 3)")
      ->check(CLI::NonNegativeNumber);
  dump->add_option("--timeout", args->timeoutSeconds, "Seconds the whole command may take")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  dump->callback([args, &context] { context.exitCode = RunDump(context, *args); });
}

// settings set
void AddSetCommand(CLI::App* settings, CliContext& context) {
  auto set = std::make_shared<SetArgs>();
  auto* setCommand = settings->add_subcommand(
      "set",
      "Change the lens's settings and write them, as the customisation screens do. Values outside their "
      "range are clamped; a value the lens does not offer is refused and nothing is written. Only "
      "values that differ from the lens are written.");
  setCommand->add_option("--product-info", set->productInfo, kProductInfoHelp)->check(CLI::ExistingFile);
  setCommand->add_option("--wait", set->waitSeconds, "Seconds to wait for a device (default 3)")
      ->check(CLI::NonNegativeNumber);
  setCommand->add_option("--timeout", set->timeoutSeconds, "Seconds the whole command may take")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  setCommand->add_flag("--json", set->json, "Print the result as JSON");
  setCommand->add_option("--mode", set->mode, "The custom mode that --af-speed, --os-mode and --limiter change: 1 or 2")
      ->check(CLI::IsMember({1, 2}));
  AddWordOption(setCommand, "--af-speed", set->afSpeed, {{"standard", 0}, {"speed", 1}, {"quality", 2}},
                "AF speed of the mode: standard, speed (priority) or quality (priority)", "standard|speed|quality");
  AddWordOption(setCommand, "--os-mode", set->osMode, {{"standard", 0}, {"1", 1}, {"2", 2}},
                "OS mode of the mode: standard, 1 or 2", "standard|1|2");
  setCommand
      ->add_option("--limiter", set->limiter,
                   "Focus limiter of the mode: two handle indices A,B (0..number of encoder positions) on a "
                   "standard lens, one position on an ml-mount lens; clamped into range")
      ->delimiter(',')
      ->expected(1, 2)
      ->option_text("A,B|POSITION");
  AddWordOption(setCommand, "--manual-override", set->manualOverride, {{"on", 1}, {"off", 0}},
                "Manual override: on or off", "on|off");
  // The option pointer is kept so the callback can tell whether the level was given.
  auto* level = setCommand->add_option("--manual-override-level", set->manualOverrideLevel,
                                       "Manual-override level 1..15 (clamped; needs manual override on)");
  AddWordOption(setCommand, "--af-function", set->afFunction, {{"af-on", 1}, {"afl", 0}},
                "AF function button: af-on or afl", "af-on|afl");
  AddWordOption(setCommand, "--mf-sensitivity", set->mfSensitivity, {{"normal", 0}, {"slow", 1}, {"fast", 2}},
                "MF sensitivity of an ml-mount lens: slow, normal or fast", "slow|normal|fast");
  setCommand->add_option("--af-cell", set->afCells,
                         "AF fine adjustment: GRID:CELL=VALUE, repeatable. GRID is a focal length as `settings dump` "
                         "shows it (24mm) or its index (0..3 on a zoom lens, else 0); CELL a zone as shown (zone 1 = "
                         "leftmost) or its index (0 = leftmost); labels ignore case and spaces. VALUE -20..+20 "
                         "(clamped)");
  setCommand->add_flag("--reset", set->reset,
                       "Reset instead: every setting and the AF fine adjustment of a standard lens; the custom modes "
                       "and MF sensitivity of an ml-mount lens");
  setCommand->callback([set, level, &context] {
    // Set before RunSet, because only the option's count can tell an explicit level from the
    // default 0.
    set->hasManualOverrideLevel = level->count() > 0;
    context.exitCode = RunSet(context, *set);
  });
}

}  // namespace

void AddSettingsCommands(CLI::App& app, CliContext& context) {
  auto* settings = app.add_subcommand("settings", "Read or change the mounted lens's settings");
  // Exactly one subcommand of `settings` must be given.
  settings->require_subcommand(1);
  AddDumpCommand(settings, context);
  AddSetCommand(settings, context);
  AddSettingsBackupCommands(settings, context);
}

}  // namespace cbx::cli
