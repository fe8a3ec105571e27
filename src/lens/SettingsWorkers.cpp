#include "lens/SettingsWorkers.h"

#include <cstring>
#include <exception>
#include <optional>
#include <utility>
#include <vector>

#include "app/Log.h"

namespace cbx::lens {

namespace {

using dock::DockDevice;
using update::BlockMap;

// One block of a map, checked: units start..start+length-1, all numbers fit a unit word.
struct BlockSpan {
  int start = 0;
  int length = 0;
  std::size_t Bytes() const { return static_cast<std::size_t>(length) * dock::kUnitSize; }
};

// The blocks of a map, or nothing when the plan does not fit the area: more blocks than
// entries, negative numbers, units beyond what a word carries or past the total, or more
// units in the blocks than the total. Checked before the device hears anything, so a bad
// product file never leaves half an area written.
std::optional<std::vector<BlockSpan>> BlocksOf(const BlockMap& map) {
  if (map.count < 0 || map.total < 0 || map.total > 0xFFFF) return std::nullopt;
  const auto count = static_cast<std::size_t>(map.count);
  if (map.start.size() < count || map.length.size() < count) return std::nullopt;
  std::vector<BlockSpan> blocks;
  int units = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const int start = map.start[i];
    const int length = map.length[i];
    if (start < 0 || length < 0 || start > map.total || length > map.total - start) return std::nullopt;
    units += length;
    if (units > map.total) return std::nullopt;
    blocks.push_back({start, length});
  }
  return blocks;
}

std::uint16_t Word(int value) { return static_cast<std::uint16_t>(value); }

// The commands of one data area.
struct AreaCommands {
  std::uint16_t readStart, readStartReply, readUnit, readUnitReply;
  std::uint16_t writeStart, writeStartReply, writeUnit, writeAck;
};

constexpr AreaCommands kAfCommands{dock::cmd::kAfReadStart,  dock::cmd::kAfReadStartReply,
                                   dock::cmd::kAfReadUnit,   dock::cmd::kAfReadUnitReply,
                                   dock::cmd::kAfWriteStart, dock::cmd::kAfWriteStartReply,
                                   dock::cmd::kAfWriteUnit,  dock::cmd::kAfWriteUnitAck};
constexpr AreaCommands kCsCommands{dock::cmd::kCsReadStart,  dock::cmd::kCsReadStartReply,
                                   dock::cmd::kCsReadUnit,   dock::cmd::kCsReadUnitReply,
                                   dock::cmd::kCsWriteStart, dock::cmd::kCsWriteStartReply,
                                   dock::cmd::kCsWriteUnit,  dock::cmd::kCsWriteUnitAck};

// Reads every block of an area, one unit request and one reply per 32 bytes.
int ReadArea(DockDevice& device, const BlockMap& map, const AreaCommands& commands, int functionNumber,
             std::vector<Image*> images, TransferProgress& progress) {
  const auto blocks = BlocksOf(map);
  if (!blocks) return kTransferDataFailure;
  if (!device.CommandAndWait(commands.readStart, commands.readStartReply)) {
    ReportError(functionNumber, kErrCommand, commands.readStart);
    return kTransferDeviceFailure;
  }
  progress.SetTotal(map.total);
  // A second read must not stack its blocks onto what an earlier read left.
  for (Image* image : images) ClearImage(*image);
  int done = 0;
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    const BlockSpan& span = (*blocks)[i];
    Block block(span.Bytes(), 0xFF);
    for (int u = span.start; u < span.start + span.length; ++u) {
      if (!device.SendWords(commands.readUnit, Word(map.total), Word(u))) {
        ReportError(functionNumber, kErrCommand, commands.readUnit);
        return kTransferDeviceFailure;
      }
      const std::optional<dock::UnitRead> unit = device.ReadBlock(commands.readUnitReply);
      if (!unit || unit->status != dock::kStatusDone) {
        ReportError(functionNumber, kErrResponse, commands.readUnitReply);
        return kTransferDeviceFailure;
      }
      std::copy(unit->data.begin(), unit->data.end(),
                block.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(u - span.start) * dock::kUnitSize));
      progress.SetPosition(done++);
    }
    for (Image* image : images) InsertBlock(*image, i, block);
  }
  return kTransferSuccess;
}

// Who reports which failure of a write.
enum class Reporting { kAfWriter, kCsWriter, kQuiet };

struct WritePlan {
  const BlockMap* map = nullptr;
  const AreaCommands* commands = nullptr;
  int functionNumber = 0;  // start failures, and the unit failures of the AF and CS writers
  Reporting reporting = Reporting::kQuiet;
  Image* source = nullptr;  // blocks are composed from copies of this image's blocks...
  bool erased = false;      // ...or from erased (0xFF) blocks
  // Images emptied after the start command and given an erased block before each block.
  std::vector<Image*> rebuilt;
  // Images that receive each written block, in order.
  std::vector<Image*> updated;
  std::function<bool(int block, std::span<std::uint8_t> bytes)> compose;
};

void ReportCompositionFailure(const WritePlan& plan) {
  if (plan.reporting != Reporting::kQuiet) ReportError(plan.functionNumber, kErrCopyBlockData, 0, "Failed to Copy BlockData");
}

// Every block of the area as it will be written; nothing when one cannot be composed.
std::optional<std::vector<Block>> ComposeBlocks(const WritePlan& plan, const std::vector<BlockSpan>& blocks) {
  std::vector<Block> composed;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t bytes = blocks[i].Bytes();
    Block block(bytes, 0xFF);
    if (!plan.erased) {
      if (plan.source == nullptr || i >= plan.source->size() || (*plan.source)[i].size() < bytes) return std::nullopt;
      std::copy_n((*plan.source)[i].begin(), bytes, block.begin());
    }
    if (!plan.compose(static_cast<int>(i), block)) return std::nullopt;
    composed.push_back(std::move(block));
  }
  return composed;
}

// Sends unit `u` of a block and waits for the lens to accept it; false (reported as the
// plan says) when it does not.
bool WriteUnit(DockDevice& device, const WritePlan& plan, const BlockSpan& span, const Block& block, int u) {
  const AreaCommands& commands = *plan.commands;
  dock::Unit unit;
  std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(u - span.start) * dock::kUnitSize),
              dock::kUnitSize, unit.begin());
  if (!device.SendBlock(commands.writeUnit, Word(plan.map->total), Word(u), unit)) {
    if (plan.reporting == Reporting::kCsWriter) ReportError(plan.functionNumber, kErrCommand, commands.writeUnit);
    return false;
  }
  const std::optional<dock::Ack> ack = device.ReadAck(commands.writeAck);
  if (!ack) {
    if (plan.reporting != Reporting::kQuiet) ReportError(plan.functionNumber, kErrResponse, commands.writeAck);
    return false;
  }
  if (ack->status != dock::kStatusDone && ack->status != dock::kStatusAccepted) {
    if (plan.reporting != Reporting::kQuiet) {
      ReportError(plan.functionNumber, kErrUpdateStatus, 0, "UPDATE_STATUS Command Err");
    }
    return false;
  }
  return true;
}

// Writes every block of an area. Every block is composed before the start command, so a
// place that does not fit its block stops the write before the lens is touched.
int WriteArea(DockDevice& device, const WritePlan& plan, TransferProgress& progress) {
  const AreaCommands& commands = *plan.commands;
  const auto blocks = BlocksOf(*plan.map);
  const auto composed = blocks ? ComposeBlocks(plan, *blocks) : std::nullopt;
  if (!composed) {
    ReportCompositionFailure(plan);
    return kTransferDataFailure;
  }

  progress.SetTotal(plan.map->total);
  if (!device.CommandAndWait(commands.writeStart, commands.writeStartReply)) {
    ReportError(plan.functionNumber, kErrCommand, commands.writeStart);
    return kTransferDeviceFailure;
  }
  for (Image* image : plan.rebuilt) ClearImage(*image);
  int done = 0;
  for (std::size_t i = 0; i < blocks->size(); ++i) {
    const BlockSpan& span = (*blocks)[i];
    const Block& block = (*composed)[i];
    for (Image* image : plan.rebuilt) InsertBlock(*image, i, Block(span.Bytes(), 0xFF));
    for (int u = span.start; u < span.start + span.length; ++u) {
      if (!WriteUnit(device, plan, span, block, u)) return kTransferDeviceFailure;
      progress.SetPosition(done++);
    }
    // The images follow the lens block by block, so a write that stops half way leaves
    // them matching what the lens holds.
    for (Image* image : plan.updated) ReplaceBlock(*image, i, block);
  }
  return kTransferSuccess;
}

}  // namespace

int BothDataReadThread(DockDevice& device, LensSettingsModel& model, TransferProgress& progress) {
  return Guarded(0, [&] {
    return ReadArea(device, model.LensInfo().afMap, kAfCommands, kFnBothDataReadThread,
                    {&model.AfImage, &model.CsImage}, progress);
  });
}

int CSDataReadThread(DockDevice& device, LensSettingsModel& model, TransferProgress& progress) {
  return Guarded(0, [&] {
    return ReadArea(device, model.LensInfo().csMap, kCsCommands, kFnCsDataReadThread, {&model.CsImage}, progress);
  });
}

int AFDataWritingThread(DockDevice& device, LensSettingsModel& model, TransferProgress& progress) {
  return Guarded(kFnAfDataWritingThread, [&] {
    return WriteAfArea(device, model, kFnAfDataWritingThread, {&model.AfImage, &model.CsImage}, progress);
  });
}

int CustomDataWritingThread(DockDevice& device, LensSettingsModel& model, int transferType,
                            TransferProgress& progress) {
  return Guarded(kFnCustomDataWritingThread, [&] {
    WritePlan plan;
    plan.map = &model.LensInfo().csMap;
    plan.commands = &kCsCommands;
    plan.functionNumber = kFnCustomDataWritingThread;
    plan.reporting = Reporting::kCsWriter;
    plan.source = &model.CsImage;
    plan.updated = {&model.CsImage, &model.AfImage};
    const bool reset = transferType == kTransferResetMl;
    if (reset) {
      // The reset rebuilds the CS image from erased blocks.
      plan.erased = true;
      plan.rebuilt = {&model.CsImage};
    }
    const CsSource source = reset ? CsSource::kDefaults : CsSource::kEditedValues;
    plan.compose = [&model, source](int k, std::span<std::uint8_t> b) { return model.ComposeCsRecord(k, b, source); };
    return WriteArea(device, plan, progress);
  });
}

int ResetDataWritingThread(DockDevice& device, LensSettingsModel& model, int transferType,
                           TransferProgress& progress) {
  return Guarded(0, [&] {
    const bool fromFile = transferType == kTransferResetFromFirmware;
    model.afEditBuffer = LensSettingsModel::FilledTable(0xFF);
    if (fromFile) {
      model.LoadCsDefaults();
    } else {
      model.ResetAllEditedValues();
    }
    WritePlan plan;
    plan.map = &model.LensInfo().afMap;
    plan.commands = &kAfCommands;
    plan.functionNumber = kFnAfDataWritingThread;
    plan.reporting = Reporting::kQuiet;
    plan.source = &model.AfImage;
    plan.updated = {&model.AfImage, &model.CsImage};
    if (fromFile) {
      plan.erased = true;
      plan.rebuilt = {&model.AfImage, &model.CsImage};
    }
    const CsSource source = fromFile ? CsSource::kDefaults : CsSource::kEditedValues;
    plan.compose = [&model, source](int k, std::span<std::uint8_t> b) {
      return model.ComposeAfTables(k, b, AfScope::kAll) && model.ComposeCsRecord(k, b, source);
    };
    return WriteArea(device, plan, progress);
  });
}

int RestoreDataWritingThread(DockDevice& device, LensSettingsModel& model, TransferProgress& progress) {
  return Guarded(0, [&] {
    WritePlan plan;
    plan.map = &model.LensInfo().afMap;
    plan.commands = &kAfCommands;
    plan.functionNumber = kFnAfDataWritingThread;
    plan.reporting = Reporting::kQuiet;
    plan.erased = true;
    plan.rebuilt = {&model.AfImage, &model.CsImage};
    plan.updated = {&model.AfImage, &model.CsImage};
    plan.compose = [&model](int k, std::span<std::uint8_t> b) {
      return model.ComposeSavedAfTables(k, b) && model.ComposeCsRecord(k, b, CsSource::kSnapshot);
    };
    return WriteArea(device, plan, progress);
  });
}

int ReadAfArea(DockDevice& device, const LensSettingsModel& model, int functionNumber, Image& into,
               TransferProgress& progress) {
  return ReadArea(device, model.LensInfo().afMap, kAfCommands, functionNumber, {&into}, progress);
}

int WriteAfArea(DockDevice& device, LensSettingsModel& model, int functionNumber, std::vector<Image*> updated,
                TransferProgress& progress) {
  WritePlan plan;
  plan.map = &model.LensInfo().afMap;
  plan.commands = &kAfCommands;
  plan.functionNumber = functionNumber;
  plan.reporting = Reporting::kAfWriter;
  plan.source = &model.AfImage;
  plan.updated = std::move(updated);
  plan.compose = [&](int k, std::span<std::uint8_t> b) { return model.ComposeAfTables(k, b, AfScope::kCurrent); };
  return WriteArea(device, plan, progress);
}

int RunSettingsWorker(int transferType, DockDevice& device, LensSettingsModel& model, TransferProgress& progress) {
  switch (transferType) {
    case kTransferAfWrite: return AFDataWritingThread(device, model, progress);
    case kTransferCsWrite: case kTransferRestoreMl: case kTransferResetMl:
      return CustomDataWritingThread(device, model, transferType, progress);
    case kTransferBothRead: case kTransferBothReadBeforeUpdate: return BothDataReadThread(device, model, progress);
    case kTransferReset: case kTransferResetFromFirmware:
      return ResetDataWritingThread(device, model, transferType, progress);
    case kTransferRestore: return RestoreDataWritingThread(device, model, progress);
    case kTransferCsRead: return CSDataReadThread(device, model, progress);
    default: return kTransferDataFailure;
  }
}

// ---- controller ----

int SettingsController::RunTransfer(int transferType) {
  lastType_ = transferType;
  TransferProgress progress;
  if (onTransfer) onTransfer(transferType, progress);
  return host_.Run(
      transferType, [&](TransferProgress& p) { return RunSettingsWorker(transferType, device_, model_, p); },
      progress);
}

void SettingsController::DeviceLost() {
  if (onDeviceLost) onDeviceLost();
}

// After a lens failure the recorded status is what the device answers now, so that the
// screens stop offering writes to a lens that has gone.
void SettingsController::AfterLensFailure(bool& failed) {
  failed = true;
  device_.SetLastStatus(0);
  int status = dock::kStatusNoAnswer;
  const bool answered = device_.RequestStatusExclusive(&status);
  device_.SetLastStatus(answered ? status : 0);
}

bool SettingsController::WaitForDevice(const std::function<bool()>& exchange) {
  return host_.Wait([&] { return exchange() ? 1 : 0; }) == 1;
}

void SettingsController::RefreshModelAfterRead() {
  const auto guardedRead = [](int errorNumber, auto read) {
    bool ok = false;
    try {
      ok = read();
    } catch (const std::exception&) {
      ok = false;
    }
    if (!ok) ReportError(kFnBothDataRead, errorNumber);
  };
  std::uint32_t mode1 = 0, mode2 = 0;
  if (model_.IsMlMount()) {
    guardedRead(kErrByteData, [&] { return model_.ReadWriteCounter(model_.writeCounter); });
    guardedRead(kErrByteData, [&] { return model_.ReadMfSensitivityByte(model_.mfSensitivityByte); });
    guardedRead(kErrCsData, [&] { return model_.ReadModeGroups(mode1, mode2); });
  } else {
    guardedRead(kErrAfData, [&] { return model_.ReadAfTable(model_.afEditBuffer); });
    for (int set = 0; set < kAfSetCount; ++set) {
      // A set the product information does not place stays as it was.
      try {
        model_.ReadAfTableOfSet(set, model_.afSetBuffers[static_cast<std::size_t>(set)]);
      } catch (const std::exception&) {
      }
    }
    guardedRead(kErrCsData, [&] { return model_.ReadModeGroups(mode1, mode2); });
    guardedRead(kErrMfData, [&] { return model_.ReadMfWord(model_.mfWord); });
    guardedRead(kErrByteData, [&] { return model_.ReadAfFunctionByte(model_.afFunctionByte); });
  }
  model_.mode1Group = mode1;
  model_.mode2Group = mode2;
  model_.SaveCsSnapshot();
  readWith_ = model_.LensInfo();
}

bool SettingsController::BothDataRead(bool& failed, bool beforeUpdate) {
  failed = false;
  const update::CLensUpdateInfoData& info = model_.LensInfo();
  if (!info.CustomSW && !info.FocusCtrl && !info.MFCtrl && !info.AFFuncBCtrl && !info.MFSensCtrl) return true;

  state_.session.sequenceActive = true;
  const bool result = [&] {
    const bool stoppedPolling = !beforeUpdate && device_.IsPolling();
    int status = dock::kStatusNoAnswer;
    // A device that has stopped answering keeps this wait for a read time-out.
    const bool answered = WaitForDevice([&] {
      if (beforeUpdate) return device_.RequestStatusExclusive(&status);
      device_.StopPolling();
      const std::optional<int> answer = device_.RequestStatus();
      status = answer.value_or(dock::kStatusNoAnswer);
      return answer.has_value();
    });
    if (!answered) {
      DeviceLost();
      return false;
    }
    const auto restartPolling = [&] {
      if (stoppedPolling && !device_.IsPolling()) device_.StartPolling();
    };
    if (status == dock::kStatusNotFinished && !beforeUpdate) {
      restartPolling();
      return false;
    }

    const int type = model_.IsMlMount() ? kTransferCsRead : beforeUpdate ? kTransferBothReadBeforeUpdate
                                                                         : kTransferBothRead;
    const int transfer = RunTransfer(type);
    if (transfer == kTransferDeviceFailure) {
      ReportError(kFnBothDataRead, kErrLensFailure, 0, "Lens failure");
      WaitForDevice([&] {
        AfterLensFailure(failed);
        return true;
      });
      restartPolling();
      return false;
    }
    if (transfer == kTransferDataFailure) ReportError(kFnBothDataRead, kErrFailure, 0, "Failure");
    if (transfer != kTransferSuccess) {
      restartPolling();
      return false;
    }
    RefreshModelAfterRead();

    if (!WaitForDevice([&] { return device_.RequestStatusExclusive(&status); })) {
      DeviceLost();
      return false;
    }
    restartPolling();
    return true;
  }();
  state_.session.sequenceActive = false;
  return result;
}

namespace {

// What a kept snapshot says it was taken for.
const char* SnapshotReason(int transferType) {
  switch (transferType) {
    case kTransferAfWrite: return "af-write";
    case kTransferCsWrite: return "cs-write";
    case kTransferRestore: case kTransferRestoreMl: return "restore-after-update";
    default: return "reset";
  }
}

// The writes that finish a lens firmware update: they put back (or replace) what the update
// erased, so a lens left without them would be worse off than one written without a snapshot.
bool FinishesFirmwareUpdate(int transferType) {
  return transferType == kTransferRestore || transferType == kTransferRestoreMl ||
         transferType == kTransferResetFromFirmware || transferType == kTransferResetMl;
}

}  // namespace

bool SettingsController::KeepSnapshot(int functionNumber, const char* reason) {
  // Nothing read from the lens yet: there is nothing of it to keep.
  if (!snapshots_ || (model_.AfImage.empty() && model_.CsImage.empty())) return true;
  const update::CLensUpdateInfoData& now = model_.LensInfo();
  const bool sameLens = readWith_ && readWith_->productCodeText == now.productCodeText &&
                        readWith_->serialNumber == now.serialNumber;
  int error = 0;
  const auto path = snapshots_->Keep(SettingsSnapshot::Of(sameLens ? *readWith_ : now, model_, reason), &error);
  if (!path) {
    ReportError(functionNumber, kErrFailure, 0, std::string("Snapshot not kept: ") + std::strerror(error));
    return false;
  }
  lastSnapshot_ = *path;
  return true;
}

bool SettingsController::WriteOperation(int functionNumber, int transferType, bool managesPolling, bool& failed,
                                        const char* reason, const std::function<void()>& install) {
  failed = false;
  lastSnapshot_.clear();
  snapshotRefused_ = false;
  state_.session.sequenceActive = true;
  const bool result = [&] {
    const bool stoppedPolling = managesPolling && device_.IsPolling();
    const auto restartPolling = [&] {
      if (stoppedPolling && !device_.IsPolling()) device_.StartPolling();
    };
    int status = dock::kStatusNoAnswer;
    const bool answered = WaitForDevice([&] {
      if (managesPolling) device_.StopPolling();
      return device_.RequestStatusExclusive(&status);
    });
    if (!answered) {
      ReportError(kFnAfDataWrite, kErrDockNotConnected, 0, "Dock is not Connected");
      // Nothing reached the lens, but the user asked for a write and must hear it failed.
      failed = true;
      DeviceLost();
      return false;
    }
    // Without a poll thread nobody else records the status: this answer is the latest.
    if (!device_.IsPolling()) device_.SetLastStatus(status);
    if (device_.lastStatus() != dock::kStatusDone) {
      ReportError(functionNumber, kErrLensNotConnected, 0, "Lens is not Connected");
      restartPolling();
      return false;
    }
    // Written off the calling thread: a slow disk must not freeze the window in mid-update.
    const char* why = reason != nullptr ? reason : SnapshotReason(transferType);
    const bool kept = host_.Wait([&] { return Guarded(functionNumber, [&] { return KeepSnapshot(functionNumber, why) ? 1 : 0; }); }) == 1;
    if (!kept && !FinishesFirmwareUpdate(transferType)) {
      snapshotRefused_ = true;
      // Nothing reached the lens, but the user asked for a write and must hear it failed.
      failed = true;
      restartPolling();
      return false;
    }
    if (install) install();

    const int transfer = RunTransfer(transferType);
    if (transfer == kTransferDeviceFailure) {
      ReportError(functionNumber, kErrLensFailure, 0, "Lens failure");
    } else if (transfer == kTransferDataFailure) {
      ReportError(functionNumber, kErrFailure, 0, "Failure");
    }
    if (transfer == kTransferSuccess) model_.SaveCsSnapshot();

    const bool stillThere = WaitForDevice([&] {
      if (transfer == kTransferDeviceFailure) AfterLensFailure(failed);
      return device_.RequestStatusExclusive(&status);
    });
    if (!stillThere) {
      DeviceLost();
      return false;
    }
    restartPolling();
    return transfer == kTransferSuccess;
  }();
  state_.session.sequenceActive = false;
  return result;
}

bool SettingsController::AFDataWrite(bool& failed) {
  return WriteOperation(kFnAfDataWrite, kTransferAfWrite, true, failed);
}

bool SettingsController::CSDataWrite(bool& failed) {
  return WriteOperation(kFnCsDataWrite, kTransferCsWrite, true, failed);
}

bool SettingsController::ResetCustomData(bool& failed, bool fromFirmwareFile) {
  if (!fromFirmwareFile) return WriteOperation(kFnCsDataWrite, kTransferReset, true, failed);
  return WriteOperation(kFnCsDataWrite, model_.IsMlMount() ? kTransferResetMl : kTransferResetFromFirmware, false,
                        failed);
}

bool SettingsController::WriteSavedSettings(bool& failed, const std::function<void(LensSettingsModel&)>& install) {
  const bool afWrite = !model_.IsMlMount() && model_.CurrentAfSet().has_value();
  return WriteOperation(afWrite ? kFnAfDataWrite : kFnCsDataWrite, afWrite ? kTransferAfWrite : kTransferCsWrite, true,
                        failed, "restore", [&] { install(model_); });
}

bool SettingsController::RestoreCustomData(bool& failed) {
  return WriteOperation(kFnCsDataWrite, model_.IsMlMount() ? kTransferRestoreMl : kTransferRestore, false, failed);
}

}  // namespace cbx::lens
