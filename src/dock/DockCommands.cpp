// The transfer operations of the command protocol.
#include <algorithm>

#include "dock/DockDevice.h"

namespace cbx::dock {

namespace {

// Statuses that count as an acknowledgement are not finished, done and accepted; anything else is
// treated like no reply.
bool IsAckStatus(std::uint8_t status) {
  return status == kStatusNotFinished || status == kStatusDone || status == kStatusAccepted;
}

}  // namespace

bool DockDevice::SendWords(std::uint16_t code, std::uint16_t total, std::uint16_t index) {
  return WriteReport(WordsRequest{code, total, index}.Encode());
}

bool DockDevice::SendBlock(std::uint16_t code, std::uint16_t total, std::uint16_t index, const Unit& data) {
  return WriteReport(BlockRequest{code, total, index, data}.Encode());
}

bool DockDevice::SendSubPacket(std::uint16_t code, std::uint16_t total, std::uint16_t index,
                               std::uint16_t subPacket, std::span<const std::uint8_t> data) {
  // Over-long data is refused before anything is written.
  if (data.size() > kSubPacketMax) return false;
  return WriteReport(SubPacketRequest{code, total, index, subPacket, {data.begin(), data.end()}}.Encode());
}

std::optional<Ack> DockDevice::ReadAck(std::uint16_t expectedCode) {
  Report reply;
  if (!ReadResponse(expectedCode, reply)) return std::nullopt;
  const AckReply ack = AckReply::Decode(reply);
  // A reply with any other status yields nullopt, the same as no reply at all.
  if (!IsAckStatus(ack.status)) return std::nullopt;
  return Ack{ack.status, ack.total, ack.index};
}

std::optional<SubPacketAck> DockDevice::ReadSubPacketAck(std::uint16_t expectedCode) {
  Report reply;
  if (!ReadResponse(expectedCode, reply)) return std::nullopt;
  const SubPacketAckReply ack = SubPacketAckReply::Decode(reply);
  // The device marks an accepted sub-packet in byte 9; byte 13 is the caller's to judge.
  if (!IsAckStatus(ack.accept)) return std::nullopt;
  return SubPacketAck{ack.status, ack.total, ack.index, ack.subPacket};
}

std::optional<UnitRead> DockDevice::ReadBlock(std::uint16_t expectedCode) {
  Report reply;
  if (!ReadResponse(expectedCode, reply)) return std::nullopt;
  const DataUnitReply unit = DataUnitReply::Decode(reply);
  // Unlike an ack, a data unit with the accepted status is refused.
  if (unit.status != kStatusNotFinished && unit.status != kStatusDone) return std::nullopt;
  return UnitRead{unit.status, unit.total, unit.index, unit.data};
}

// Reads status replies until 0xAA. 0x00 (and 0xCC for the sector table) mean "still
// working"; such answers are taken for at most the still-working limit.
bool DockDevice::ReadWaitedStatus(std::uint16_t responseCode, int& status, bool firstReadMayTimeOut) {
  // The limit runs from the first read and is not reset for each reply, so a device that keeps
  // answering "not finished" is given up on once it passes.
  const auto deadline = std::chrono::steady_clock::now() + stillWorkingLimit_.load();
  const bool sectorTable = responseCode == cmd::kSectorTableReply;
  bool first = true;
  while (true) {
    status = kStatusNoAnswer;
    Report reply;
    // Only the first read may use the sector grace time; later reads use the transport's timeout.
    const int timeout = first && firstReadMayTimeOut ? sectorGraceMs_.load() : transport_.ReadTimeoutMs();
    const ReadResult result = transport_.ReadReport(reply, timeout);
    // Silence within the grace time counts as success, with status still kStatusNoAnswer.
    if (result == ReadResult::kTimeout && first && firstReadMayTimeOut) return true;  // no answer expected
    first = false;
    // A failed read or a reply to another command ends the wait with failure.
    if (result != ReadResult::kOk || CodeOf(reply) != responseCode) return false;
    const std::uint8_t value = StatusReply::Decode(reply).status;
    if (value == kStatusDone) {
      status = value;
      return true;
    }
    const bool working = value == kStatusNotFinished || (sectorTable && value == kStatusWorking);
    // Any other value, or passing the deadline while still working, fails.
    if (!working || std::chrono::steady_clock::now() > deadline) return false;
  }
}

// On success the status is always kStatusDone, since without a first-read grace ReadWaitedStatus
// succeeds only on that status.
std::optional<int> DockDevice::CommandAndWait(std::uint16_t requestCode, std::uint16_t responseCode) {
  if (!SendCommand(requestCode)) return std::nullopt;
  int status = kStatusNoAnswer;
  if (!ReadWaitedStatus(responseCode, status, false)) return std::nullopt;
  return status;
}

std::optional<int> DockDevice::SendSectorTable(std::span<const std::uint32_t> startAddresses,
                                               std::span<const std::uint32_t> lengthUnits) {
  const std::size_t count = std::min(startAddresses.size(), lengthUnits.size());
  // One chunk more than the number of full chunks, so a chunk is sent even for an empty table.
  const std::size_t chunks = count / kSectorEntriesPerChunk + 1;
  for (std::size_t k = 0; k < chunks; ++k) {
    if (!IsReady()) return std::nullopt;
    SectorTableChunk chunk;
    chunk.totalEntries = static_cast<std::uint8_t>(count);
    for (std::size_t i = k * kSectorEntriesPerChunk; i < std::min(count, (k + 1) * kSectorEntriesPerChunk); ++i) {
      // The length travels as bytes: units shifted left by 5, low 32 bits.
      const auto bytes = static_cast<std::uint32_t>(static_cast<std::uint64_t>(lengthUnits[i]) << 5);
      chunk.entries.push_back({startAddresses[i], bytes});
    }
    if (!WriteReport(chunk.Encode())) return std::nullopt;
    int status = kStatusNoAnswer;
    // Only chunks after the first may go unanswered; the first chunk must be answered with done.
    if (!ReadWaitedStatus(cmd::kSectorTableReply, status, k > 0)) return std::nullopt;
  }
  return kStatusDone;
}

}  // namespace cbx::dock
