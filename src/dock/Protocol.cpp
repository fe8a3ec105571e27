/*
 * Packs and unpacks every protocol report. Each Encode starts from a zeroed report with the
 * command code in bytes 1-2 and puts its fields at fixed offsets through the little-endian word
 * and dword helpers. Each Decode reads the same offsets back, so Decode after Encode returns the
 * fields, apart from payloads that are clamped or padded. ResponseCodeFor pairs each request with
 * the code its answer carries, and DescribeReport prints reports for traces.
 */
#include "dock/Protocol.h"

#include <algorithm>
#include <cstdio>

namespace cbx::dock {

namespace {

// The report is value-initialised, so byte 0 (the report number) and every byte a message does not
// set stay 0.
Report NewReport(std::uint16_t code) {
  Report r{};
  PutWord(r, 1, code);
  return r;
}

}  // namespace

std::optional<std::uint16_t> ResponseCodeFor(std::uint16_t requestCode) {
  switch (requestCode) {
    // Acknowledgements of unit and packet transfers sit two or three above their requests (0x0503
    // gives 0x0505, 0x0607 gives 0x060A), so they are listed one by one. The other known requests
    // answer with the next code.
    case cmd::kLensBlock: return cmd::kLensBlockAck;
    case cmd::kDockBlock: return cmd::kDockBlockAck;
    case cmd::kLensPacket: return cmd::kLensPacketAck;
    case cmd::kLensSubPacket: return cmd::kLensSubPacketAck;
    case cmd::kAfWriteUnit: return cmd::kAfWriteUnitAck;
    case cmd::kCsWriteUnit: return cmd::kCsWriteUnitAck;
    // The device restarts after this request, so no answer is awaited.
    case cmd::kDockUpdateEnd: return std::nullopt;
    case cmd::kStatus: case cmd::kProductCode: case cmd::kSerialNumber:
    case cmd::kFirmwareVersion: case cmd::kDeviceVersion: case cmd::kPathCode:
    case cmd::kLensUpdateStart: case cmd::kDockUpdateStart: case cmd::kDockSubPacket:
    case cmd::kSectorTable: case cmd::kAfReadStart: case cmd::kAfReadUnit:
    case cmd::kAfWriteStart: case cmd::kCsReadStart: case cmd::kCsReadUnit:
    case cmd::kCsWriteStart:
      return static_cast<std::uint16_t>(requestCode + 1);
    default:
      return std::nullopt;
  }
}

bool IsValidStatusByte(std::uint8_t status) {
  return status == kStatusNotFinished || status == kStatusDone || status == kStatusWorking ||
         status == kStatusBusy || status == kStatusAccepted;
}

std::uint16_t CodeOf(const Report& report) { return WordAt(report, 1); }

// Low byte first: bytes 0x02 0x01 at offset 1 read as 0x0102. The offset must leave room for the
// second byte, so it can be at most 63.
std::uint16_t WordAt(const Report& report, std::size_t offset) {
  return static_cast<std::uint16_t>(report[offset] | (report[offset + 1] << 8));
}

void PutWord(Report& report, std::size_t offset, std::uint16_t value) {
  report[offset] = static_cast<std::uint8_t>(value & 0xFF);
  report[offset + 1] = static_cast<std::uint8_t>(value >> 8);
}

// Same byte order over four bytes: 78 56 34 12 read as 0x12345678. The offset can be at most 61.
std::uint32_t DwordAt(const Report& report, std::size_t offset) {
  return static_cast<std::uint32_t>(report[offset]) | (static_cast<std::uint32_t>(report[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(report[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(report[offset + 3]) << 24);
}

void PutDword(Report& report, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) report[offset + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

Report CodeRequest::Encode() const { return NewReport(code); }
CodeRequest CodeRequest::Decode(const Report& r) { return {CodeOf(r)}; }

Report WordsRequest::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 5, index);
  return r;
}
WordsRequest WordsRequest::Decode(const Report& r) { return {CodeOf(r), WordAt(r, 3), WordAt(r, 5)}; }

Report BlockRequest::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 5, index);
  // A Unit is exactly 32 bytes, so it fills bytes 7 to 38.
  std::copy(data.begin(), data.end(), r.begin() + 7);
  return r;
}
BlockRequest BlockRequest::Decode(const Report& r) {
  BlockRequest q{CodeOf(r), WordAt(r, 3), WordAt(r, 5), {}};
  std::copy_n(r.begin() + 7, kUnitSize, q.data.begin());
  return q;
}

Report SubPacketRequest::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  // The index sits at 7 and the sub-packet at 11, which leaves bytes 5-6 and 9-10 at 0. The
  // acknowledgement uses byte 9 for its acceptance byte.
  PutWord(r, 7, index);
  PutWord(r, 11, subPacket);
  // 13 plus 52 reaches exactly the end of the 65-byte report. Longer data is cut; shorter data
  // leaves zeros, which Decode returns as part of its 52 bytes.
  std::copy_n(data.begin(), std::min(data.size(), kSubPacketMax), r.begin() + 13);
  return r;
}
SubPacketRequest SubPacketRequest::Decode(const Report& r) {
  SubPacketRequest q{CodeOf(r), WordAt(r, 3), WordAt(r, 7), WordAt(r, 11), {}};
  q.data.assign(r.begin() + 13, r.begin() + 13 + kSubPacketMax);
  return q;
}

Report SectorTableChunk::Encode() const {
  Report r = NewReport(cmd::kSectorTable);
  r[3] = totalEntries;
  // Entry i takes bytes 4+8i to 11+8i, so the seventh entry ends at byte 59. Entries past seven
  // are dropped.
  const std::size_t n = std::min(entries.size(), kSectorEntriesPerChunk);
  for (std::size_t i = 0; i < n; ++i) {
    PutDword(r, 4 + 8 * i, entries[i].start);
    PutDword(r, 8 + 8 * i, entries[i].lengthBytes);
  }
  return r;
}
// For example, a table of 10 entries arrives as chunks of 7 and 3, and the caller passes 3 for the
// second chunk. The command code is not checked.
SectorTableChunk SectorTableChunk::Decode(const Report& r, std::size_t entriesInChunk) {
  SectorTableChunk c;
  c.totalEntries = r[3];
  const std::size_t n = std::min(entriesInChunk, kSectorEntriesPerChunk);
  for (std::size_t i = 0; i < n; ++i) c.entries.push_back({DwordAt(r, 4 + 8 * i), DwordAt(r, 8 + 8 * i)});
  return c;
}

Report DataPacket::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 5, index);
  const std::size_t n = std::min(data.size(), kPacketDataMax);
  // The length byte records the clamped count, so data past 56 bytes is dropped from both the
  // report and the count.
  r[7] = static_cast<std::uint8_t>(n);
  std::copy_n(data.begin(), n, r.begin() + 8);
  return r;
}
DataPacket DataPacket::Decode(const Report& r) {
  DataPacket p{CodeOf(r), WordAt(r, 3), WordAt(r, 5), {}};
  // A length byte above 56 is clamped, so Decode never reads past byte 63; a length byte of 200
  // yields 56 data bytes.
  const std::size_t n = std::min<std::size_t>(r[7], kPacketDataMax);
  p.data.assign(r.begin() + 8, r.begin() + 8 + static_cast<std::ptrdiff_t>(n));
  return p;
}

Report StatusReply::Encode() const {
  Report r = NewReport(code);
  r[3] = status;
  return r;
}
StatusReply StatusReply::Decode(const Report& r) { return {CodeOf(r), r[3]}; }

Report AckReply::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 5, index);
  r[7] = status;
  return r;
}
AckReply AckReply::Decode(const Report& r) { return {CodeOf(r), WordAt(r, 3), WordAt(r, 5), r[7]}; }

Report SubPacketAckReply::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 7, index);
  PutWord(r, 11, subPacket);
  // The acceptance byte at 9 sits between the index word (7-8) and the sub-packet word (11-12).
  r[9] = accept;
  r[13] = status;
  return r;
}
SubPacketAckReply SubPacketAckReply::Decode(const Report& r) {
  return {CodeOf(r), WordAt(r, 3), WordAt(r, 7), WordAt(r, 11), r[9], r[13]};
}

Report DataUnitReply::Encode() const {
  Report r = NewReport(code);
  PutWord(r, 3, total);
  PutWord(r, 5, index);
  std::copy(data.begin(), data.end(), r.begin() + 7);
  // The data fills bytes 7 to 38, so the status follows at 39.
  r[39] = status;
  return r;
}
DataUnitReply DataUnitReply::Decode(const Report& r) {
  DataUnitReply a{CodeOf(r), WordAt(r, 3), WordAt(r, 5), {}, r[39]};
  std::copy_n(r.begin() + 7, kUnitSize, a.data.begin());
  return a;
}

Report ProductCodeReply::Encode() const {
  Report r = NewReport(cmd::kProductCodeReply);
  PutWord(r, 3, productCode);
  r[5] = mountCode;
  return r;
}
// Only the payload is read; the command code in bytes 1-2 is neither checked nor kept.
ProductCodeReply ProductCodeReply::Decode(const Report& r) { return {WordAt(r, 3), r[5]}; }

Report SerialNumberReply::Encode() const {
  Report r = NewReport(cmd::kSerialNumberReply);
  // The text is reversed on the wire: text[0] goes to byte 14 and text[7] to byte 7, and Decode
  // undoes the same mapping.
  for (std::size_t i = 0; i < 8; ++i) r[14 - i] = static_cast<std::uint8_t>(text[i]);
  return r;
}
SerialNumberReply SerialNumberReply::Decode(const Report& r) {
  SerialNumberReply s;
  for (std::size_t i = 0; i < 8; ++i) s.text[i] = static_cast<char>(r[14 - i]);
  return s;
}

Report FirmwareVersionReply::Encode() const {
  Report r = NewReport(cmd::kFirmwareVersionReply);
  // The version is written low byte first, so its low byte B0 lands at byte 3. This is the same B0
  // that VersionText takes from the low byte.
  PutDword(r, 3, version);
  r[7] = format;
  return r;
}
FirmwareVersionReply FirmwareVersionReply::Decode(const Report& r) { return {DwordAt(r, 3), r[7]}; }

Report DeviceVersionReply::Encode() const {
  Report r = NewReport(cmd::kDeviceVersionReply);
  PutDword(r, 3, version);
  r[7] = mountCode;
  r[8] = format;
  r[9] = capability;
  return r;
}
DeviceVersionReply DeviceVersionReply::Decode(const Report& r) {
  return {DwordAt(r, 3), r[7], r[8], r[9]};
}

Report PathCodeReply::Encode() const {
  Report r = NewReport(cmd::kPathCodeReply);
  r[3] = pathCodeHigh;
  r[4] = pathCodeLow;
  return r;
}
PathCodeReply PathCodeReply::Decode(const Report& r) { return {r[3], r[4]}; }

std::string DescribeReport(const Report& r, std::size_t bytes) {
  char head[16];
  std::snprintf(head, sizeof head, "0x%04X", static_cast<unsigned>(CodeOf(r)));
  std::string out = head;
  // Byte 0 is skipped, and bytes 1-2 appear only as the hex code. With the default count of 16,
  // the dump lists bytes 3 to 15; a count above 65 is clamped to the report size.
  for (std::size_t i = 3; i < std::min(bytes, kReportSize); ++i) {
    char b[4];
    // " %02x" writes three characters plus the terminator, which fills the four-byte buffer
    // exactly.
    std::snprintf(b, sizeof b, " %02x", static_cast<unsigned>(r[i]));
    out += b;
  }
  return out;
}

}  // namespace cbx::dock
