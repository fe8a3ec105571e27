/*
 * Puts a saved snapshot back into the mounted lens and describes what that would change. Each step
 * tells the user through AskMessage. First the lens must still be shown and customisable. Then the
 * snapshot is checked for a refusal, a write that would change nothing, and the user's answers.
 * Next comes the write, then a read-back, and finally a check that the read-back equals what was
 * sent. ChangesLine uses the same refusal texts and diff for the dialog's rows, so a row says what
 * Restore would report.
 */
#include "ui/SettingsRestoreFlow.h"

#include <QStringList>

#include "app/MessageKinds.h"
#include "app/TextIds.h"
#include "lens/CustomisationRules.h"
#include "lens/SettingsDiff.h"
#include "lens/SettingsRestore.h"
#include "ui/Theme.h"

namespace cbx::ui {

namespace {

void Tell(ScreenContext& context, const QString& text) { context.ui.AskMessage(kMessageInformation, text.toStdString()); }

// Returns 0 for no refusal, and callers test for that. A lens that is not customisable and one at
// its write limit share one text. Any other refusal gets the layout text.
int RefusalText(lens::RestoreRefusal refusal) {
  switch (refusal) {
    case lens::RestoreRefusal::kNone: return 0;
    case lens::RestoreRefusal::kOtherProduct: return kTextRestoreOtherProduct;
    case lens::RestoreRefusal::kNotCustomisable:
    case lens::RestoreRefusal::kWriteLimit: return kTextRestoreWriteLimit;
    default: return kTextRestoreOtherLayout;
  }
}

// A change's part of the settings in the words of the screens that edit it.
QString TopicText(const ScreenContext& context, const lens::SettingChange& change) {
  const QString part = QString::fromStdString(change.part);
  switch (change.area) {
    case lens::SettingArea::kCustomMode:
      return Text(context.texts, kTextModeDetailsTitlePrefix) + QStringLiteral("C") + part;
    case lens::SettingArea::kManualOverride: return Text(context.texts, kTextCustomiseManualOverride);
    case lens::SettingArea::kAfFunctionButton: return Text(context.texts, kTextCustomiseAfFunction);
    case lens::SettingArea::kMfSensitivity: return Text(context.texts, kTextMlCustomiseMfSensitivity);
    case lens::SettingArea::kAfTable: return QStringLiteral("AF ") + part;
    case lens::SettingArea::kOtherBytes: break;
  }
  return QString::fromStdString(change.topic);
}

// Diffs the lens's current model against a copy of it carrying the snapshot's AF and CS images as
// a restore would install them.
std::vector<lens::SettingChange> ChangesOf(const ScreenContext& context, const lens::SettingsSnapshot& saved) {
  const lens::RestoredImages restored = lens::RestoredOf(saved, context.model);
  return lens::DiffSettings(context.model, lens::ModelWithImages(context.model.LensInfo(), restored.af, restored.cs));
}

// The questions before the write: a lens of another serial number is asked about first; an
// ml-mount lens's question says how many of its writes are taken, another lens's what changes.
bool MayRestore(ScreenContext& context, const lens::SettingsSnapshot& saved) {
  const update::CLensUpdateInfoData& info = context.model.LensInfo();
  const auto ask = [&](const QString& question) {
    return context.ui.AskMessage(kMessageQuestion, question.toStdString()) == kResultYes;
  };
  // The serial question comes first, and a No ends the flow before any other question is asked.
  if (saved.serialNumber != info.serialNumber &&
      !ask(Text(context.texts, kTextRestoreOtherSerial)
               .arg(QString::fromStdString(saved.serialNumber), QString::fromStdString(info.serialNumber)))) {
    return false;
  }
  // On an ml-mount lens the question shows the writes already used against the lens's limit,
  // instead of the change list.
  if (context.model.IsMlMount()) {
    return ask(Text(context.texts, kTextRestoreWriteCount)
                   .arg(lens::WriteCount(context.model.writeCounter))
                   .arg(static_cast<std::uint16_t>(info.DataWriteNumLimit)));
  }
  return ask(Text(context.texts, kTextRestoreQuestion).arg(ChangesLine(context, saved)));
}

// Why the write or read-back did not succeed: the lens failed it, or the device went away.
void TellFailure(ScreenContext& context, bool failed) {
  // A write the lens reported as failed takes precedence. When neither it failed nor the dock went
  // away, nothing is told.
  if (failed) {
    Tell(context, Text(context.texts, kTextSettingsNotWritten));
  } else if (!context.state.session.dockConnected) {
    Tell(context, Text(context.texts, kTextCannotCommunicate));
  }
}

}  // namespace

QString ChangesLine(const ScreenContext& context, const lens::SettingsSnapshot& saved) {
  if (const int refusal = RefusalText(lens::RefusalOf(saved, context.model)); refusal != 0) {
    return Text(context.texts, refusal);
  }
  const std::vector<lens::SettingChange> changes = ChangesOf(context, saved);
  if (changes.empty()) return Text(context.texts, kTextRestoreSameAsLens);
  QStringList topics;
  // Several changes to one topic, for example two bytes of one AF table, give one entry, kept in
  // order of first appearance.
  for (const lens::SettingChange& change : changes) {
    if (const QString topic = TopicText(context, change); !topics.contains(topic)) topics << topic;
  }
  return topics.join(QStringLiteral(", "));
}

bool CustomisableLensShown(const ScreenContext& context) {
  // A default-constructed lens info stands for no device, so a connected dock without a lens
  // counts as not shown.
  return context.state.session.dockConnected &&
         !context.state.currentDevice.IsSameDevice(update::CLensUpdateInfoData{}) &&
         lens::RightsOf(context.state.currentDevice).resetAll;
}

bool RestoreSavedSettings(ScreenContext& context, const lens::SettingsSnapshot& saved) {
  if (!CustomisableLensShown(context)) return false;
  if (const int refusal = RefusalText(lens::RefusalOf(saved, context.model)); refusal != 0) {
    Tell(context, Text(context.texts, refusal));
    return false;
  }
  // Computed from the model before the write, which the lambda at the write then installs.
  const lens::RestoredImages restored = lens::RestoredOf(saved, context.model);
  if (ChangesOf(context, saved).empty()) {
    Tell(context, Text(context.texts, kTextRestoreSame));
    return false;
  }
  if (!MayRestore(context, saved)) return false;
  bool failed = false;
  if (!context.settings.WriteSavedSettings(failed, [&](lens::LensSettingsModel& m) { lens::InstallRestored(m, restored); })) {
    TellFailure(context, failed);
    return false;
  }
  // What went in, with the lens's new write count; the read-back must equal it.
  const lens::Image sent = lens::SettingsArea(context.model);
  if (!context.settings.BothDataRead(failed, false)) {
    TellFailure(context, failed);
    return false;
  }
  if (lens::SettingsArea(context.model) != sent) {
    Tell(context, Text(context.texts, kTextRestoreReadBackDiffers));
    return false;
  }
  Tell(context, Text(context.texts, kTextSettingsWritten));
  return true;
}

}  // namespace cbx::ui
