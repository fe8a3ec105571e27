/*
 * Reads and writes the settings a lens keeps in its CS record, always in their stored,
 * bit-inverted form. Every reader goes through CsRecord, which finds block 0 of CsImage, looks up
 * the first cs0List place there and checks that the whole record region fits. The change tests
 * compare the edited fields with what those readers return. Defaults come from a firmware file
 * through ReadCsFragments or are computed from the edited values, and ComposeCsRecord writes
 * edited values, the snapshot or the defaults back into a block. SetLensInfo must come first,
 * because every offset, size and mount test reads lens_.
 */
#include "lens/LensSettingsModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <new>
#include <optional>

#include "app/Log.h"
#include "app/ReportFunctions.h"
#include "lens/SettingsErrors.h"
#include "update/ParseRules.h"

namespace cbx::lens {

namespace {

// Error numbers of the reports this model writes itself.

constexpr std::uint8_t kOn = 0x55;
constexpr std::uint8_t kErased = 0xFF;

// Only the low eight bits of the complement are kept, so 2 becomes 0xFD and 0 becomes 0xFF.
std::uint8_t Not8(int value) { return static_cast<std::uint8_t>(~static_cast<unsigned>(value) & 0xFFu); }

std::uint8_t Low(std::uint16_t word) { return static_cast<std::uint8_t>(word & 0xFFu); }
std::uint8_t High(std::uint16_t word) { return static_cast<std::uint8_t>(word >> 8); }
std::uint16_t Word(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::uint16_t>(low | (high << 8));
}

// A place of `need` bytes at `offset` fits inside a buffer of `size` bytes.
bool Fits(std::uint64_t offset, std::uint64_t need, std::uint64_t size) {
  // Testing offset first keeps size - offset from wrapping: offset 510, need 13, size 512 fails
  // because 13 > 2.
  return offset <= size && need <= size - offset;
}

// Walking only the shorter of the two vectors keeps a mismatched list from indexing past either
// one.
std::size_t ListEntries(const update::OffsetList& list) {
  return std::min(list.index.size(), list.offset.size());
}

}  // namespace

// ---- image operations ----

void InsertBlock(Image& image, std::size_t index, std::span<const std::uint8_t> bytes) {
  // The index is clamped to the image size, so any index past the end appends.
  const auto at = image.begin() + static_cast<std::ptrdiff_t>(std::min(index, image.size()));
  image.insert(at, Block(bytes.begin(), bytes.end()));
}

void ReplaceBlock(Image& image, std::size_t index, std::span<const std::uint8_t> bytes) {
  if (index >= image.size()) return;
  image[index].assign(bytes.begin(), bytes.end());
}

void ClearImage(Image& image) { image.clear(); }

// ---- value codecs ----

int DecodeThreeWay(std::uint8_t stored) {
  // Stored 0xFD decodes to 2. Stored 0xFF decodes to 0. Stored 0x00 gives 255, which falls back to
  // 0.
  const int w = Not8(stored);
  return w <= 2 ? w : 0;
}

std::uint8_t GroupByte(std::uint32_t group, int byteIndex) {
  return static_cast<std::uint8_t>((group >> (8 * byteIndex)) & 0xFFu);
}

std::uint32_t WithGroupByte(std::uint32_t group, int byteIndex, std::uint8_t value) {
  // Byte 0 is the lowest byte. For example, group 0x44332211 with byte 1 set to 0xAA becomes
  // 0x4433AA11.
  const int shift = 8 * byteIndex;
  return (group & ~(0xFFu << shift)) | (static_cast<std::uint32_t>(value) << shift);
}

std::uint32_t MakeGroup(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  return static_cast<std::uint32_t>(b0) | (static_cast<std::uint32_t>(b1) << 8) |
         (static_cast<std::uint32_t>(b2) << 16) | (static_cast<std::uint32_t>(b3) << 24);
}

bool MfSwitchOn(std::uint16_t word) { return Low(word) == kOn; }

int MfLevel(std::uint16_t word) {
  const std::uint8_t stored = High(word);
  // An erased byte would decode to 0, so it is mapped to level 1 instead.
  if (stored == kErased) return 1;
  // Below 0xF0 the complement would exceed 15, so such bytes read as the top level. For example,
  // 0xF3 decodes to 12.
  if (stored < 0xF0) return 15;
  return Not8(stored);
}

std::uint16_t NormalizeMfWord(std::uint16_t word) {
  const std::uint8_t sw = Low(word);
  // Only the switch byte is rewritten and the level byte is kept. For example, 0x1234 becomes
  // 0x12FF.
  return (sw == kOn || sw == kErased) ? word : Word(kErased, High(word));
}

// A level of 20 clamps to 15 and is stored as 0xF0.
std::uint8_t EncodeMfLevel(int level) { return Not8(std::clamp(level, 1, 15)); }

bool AfFunctionIsAfOn(std::uint8_t afFunctionByte) { return afFunctionByte == kOn; }

MfSensitivity DecodeMfSensitivity(std::uint8_t stored) {
  if (stored == 0xFE) return MfSensitivity::kSlow;
  if (stored == 0xFD) return MfSensitivity::kFast;
  return MfSensitivity::kNormal;
}

std::uint8_t EncodeMfSensitivity(MfSensitivity value) {
  switch (value) {
    case MfSensitivity::kSlow: return 0xFE;
    case MfSensitivity::kFast: return 0xFD;
    case MfSensitivity::kNormal: break;
  }
  return 0xFF;
}

std::uint16_t WriteCount(std::uint16_t stored) {
  // Stored 0xFFFC counts 3 writes. Stored 0 complements to 0xFFFF, which counts as none, the same
  // as stored 0xFFFF.
  const auto count = static_cast<std::uint16_t>(~stored);
  return count == 0xFFFF ? std::uint16_t{0} : count;
}

std::uint16_t IncrementedWriteCounter(std::uint16_t stored) {
  // The complement is taken in unsigned and cut to 16 bits. For example, stored 0xFFFC counts 3,
  // becomes 4 and is stored as 0xFFFB.
  return static_cast<std::uint16_t>(~static_cast<unsigned>(WriteCount(stored) + 1u));
}

// The result is the first index after 0 whose value lies above the last value. An ascending list
// such as {1,2,3} finds none and returns n. A list that starts and ends on the same value returns
// 0. For {1,5,2}, index 1 returns because 5 > 2.
int FarLimitIndex(std::span<const double> p) {
  const auto n = static_cast<int>(p.size());
  if (n == 0) return 0;
  const double last = p.back();
  if (last == p.front()) return 0;
  for (int i = 1; i < n; ++i) {
    const double v = p[static_cast<std::size_t>(i)];
    // The tolerance keeps values within 1e-6 of the last one from counting as above it.
    if (std::fabs(v - last) >= 1e-6 && v > last) return i;
  }
  return n;
}

// ---- the connected device ----

void LensSettingsModel::SetLensInfo(const update::CLensUpdateInfoData& info) { lens_ = info; }

int LensSettingsModel::ProductLimiterDefault() const { return update::AtoiLike(lens_.FocusLimitCtrlReset); }

std::uint8_t LensSettingsModel::InvertedProductDefault() const { return Not8(ProductLimiterDefault()); }

int LensSettingsModel::EncoderPositionCount() const {
  // The size is capped at INT_MAX so the cast to int cannot overflow.
  return static_cast<int>(std::min<std::size_t>(lens_.encoderPositions.size(), INT_MAX));
}

int LensSettingsModel::FarLimitIndex() const { return lens::FarLimitIndex(lens_.encoderPositions); }

// ---- location of the CS record ----

std::size_t LensSettingsModel::CsRecordOffset() const {
  const auto& list = lens_.cs0List;
  for (std::size_t j = 0; j < ListEntries(list); ++j) {
    // Only places in block 0 count here. A list with no block-0 entry throws instead.
    if (list.index[j] == 0) return list.offset[j];
  }
  throw LensModelArgumentError("no CS place in block 0");
}

std::size_t LensSettingsModel::CsRecordSize() const {
  // For example, a count of 2 pages gives 1024 bytes. A zero or negative count gives 0.
  return lens_.cs0List.count > 0 ? static_cast<std::size_t>(lens_.cs0List.count) * kCsPageSize : 0;
}

std::optional<std::span<const std::uint8_t>> LensSettingsModel::CsRecord(std::size_t need) const {
  if (CsImage.empty()) return std::nullopt;
  // This call can throw LensModelArgumentError when cs0List has no block-0 place.
  const std::size_t offset = CsRecordOffset();
  const Block& block = CsImage.front();
  // The whole record region must lie in the block, not only the bytes this reader looks at.
  if (!Fits(offset, std::max(need, CsRecordSize()), block.size())) return std::nullopt;
  // Only `need` bytes are exposed, even though the whole region was checked.
  return std::span<const std::uint8_t>(block.data() + offset, need);
}

// ---- edits ----

void LensSettingsModel::SetAfSpeed(int value) { SelectedGroup() = WithGroupByte(SelectedGroup(), 0, Not8(value)); }

void LensSettingsModel::SetOsMode(int value) { SelectedGroup() = WithGroupByte(SelectedGroup(), 3, Not8(value)); }

void LensSettingsModel::SetLimiter(int a, int b) {
  std::uint32_t& group = SelectedGroup();
  if (IsMlMount()) {
    // The ml mount keeps the positions in the order given. The standard branch stores the larger
    // one as the upper byte. For example, a=3 and b=7 store 0xF8 in byte 1 and 0xFC in byte 2.
    group = WithGroupByte(WithGroupByte(group, 1, Not8(a)), 2, Not8(b));
  } else {
    group = WithGroupByte(WithGroupByte(group, 1, Not8(std::max(a, b))), 2, Not8(std::min(a, b)));
  }
}

void LensSettingsModel::SetMfSwitch(bool on) { mfWord = Word(on ? kOn : kErased, High(mfWord)); }

void LensSettingsModel::SetMfLevel(int level) { mfWord = Word(Low(mfWord), EncodeMfLevel(level)); }

void LensSettingsModel::SetAfFunction(bool afOn) { afFunctionByte = afOn ? kOn : kErased; }

void LensSettingsModel::SetMfSensitivity(MfSensitivity value) { mfSensitivityByte = EncodeMfSensitivity(value); }

// ---- readers ----

bool LensSettingsModel::ReadModeGroups(std::array<std::uint8_t, 8>& out) const {
  if (IsMlMount()) {
    const auto record = CsRecord(kMlCsRecordBytes);
    if (!record) return false;
    const auto& r = *record;
    const std::uint8_t fallback = InvertedProductDefault();
    // The ml record holds only the limiter and OS bytes of each mode, at 4/5 and 6/7. Bytes 0 and
    // 2 of each group are left 0, and an erased limiter reads as the product default.
    out = {0, r[4] == kErased ? fallback : r[4], 0, r[5], 0, r[6] == kErased ? fallback : r[6], 0, r[7]};
    return true;
  }
  const auto record = CsRecord(8);
  if (!record) return false;
  std::copy_n(record->begin(), 8, out.begin());
  return true;
}

bool LensSettingsModel::ReadModeGroups(std::uint32_t& mode1, std::uint32_t& mode2) const {
  std::array<std::uint8_t, 8> b{};
  if (!ReadModeGroups(b)) return false;
  mode1 = MakeGroup(b[0], b[1], b[2], b[3]);
  mode2 = MakeGroup(b[4], b[5], b[6], b[7]);
  return true;
}

bool LensSettingsModel::GetCSSingleData(int mode, std::uint32_t& out) const {
  std::uint32_t g1 = 0;
  std::uint32_t g2 = 0;
  if (!ReadModeGroups(g1, g2)) {
    ReportError(kFnGetCSSingleData, kErrCsData);
    return false;
  }
  // Any mode other than 1 selects the second group.
  out = mode == 1 ? g1 : g2;
  return true;
}

bool LensSettingsModel::ReadMfWord(std::uint16_t& out) const {
  const auto record = CsRecord(10);
  if (!record) return false;
  out = Word((*record)[8], (*record)[9]);
  return true;
}

bool LensSettingsModel::ReadAfFunctionByte(std::uint8_t& out) const {
  const auto record = CsRecord(kStandardCsRecordBytes);
  if (!record) return false;
  out = (*record)[12];
  return true;
}

bool LensSettingsModel::ReadWriteCounter(std::uint16_t& out) const {
  const auto record = CsRecord(2);
  if (!record) return false;
  out = Word((*record)[0], (*record)[1]);
  return true;
}

bool LensSettingsModel::ReadMfSensitivityByte(std::uint8_t& out) const {
  const auto record = CsRecord(3);
  if (!record) return false;
  out = (*record)[2];
  return true;
}

bool LensSettingsModel::LoadMfWord() {
  std::uint16_t stored = 0;
  if (!ReadMfWord(stored)) return false;
  mfWord = NormalizeMfWord(stored);
  return true;
}

// ---- change tests ----

bool LensSettingsModel::GroupsEqual(std::uint32_t a, std::uint32_t b) const {
  if (GroupByte(a, 1) != GroupByte(b, 1) || GroupByte(a, 3) != GroupByte(b, 3)) return false;
  if (IsMlMount()) return true;
  return GroupByte(a, 0) == GroupByte(b, 0) && GroupByte(a, 2) == GroupByte(b, 2);
}

bool LensSettingsModel::IsChangeCSDoubleData() const {
  std::uint32_t g1 = 0;
  std::uint32_t g2 = 0;
  // When the read fails the groups stay 0, so the edited groups are compared against zeros.
  if (!ReadModeGroups(g1, g2)) ReportError(kFnIsChangeCSDoubleData, kErrCsData);
  return !GroupsEqual(mode1Group, g1) || !GroupsEqual(mode2Group, g2);
}

bool LensSettingsModel::IsChangeCSData(int mode) const {
  std::uint32_t g1 = 0;
  std::uint32_t g2 = 0;
  if (!ReadModeGroups(g1, g2)) ReportError(kFnIsChangeCSData, kErrCsData);
  return mode == 1 ? !GroupsEqual(mode1Group, g1) : !GroupsEqual(mode2Group, g2);
}

bool LensSettingsModel::IsChangeMFData() const {
  std::uint16_t stored = 0;
  // When the read fails the stored word stays 0, so any edited switch byte other than 0 reports a
  // change.
  if (!ReadMfWord(stored)) ReportError(kFnIsChangeMFData, kErrMfData);
  if (Low(stored) != Low(mfWord)) return true;
  // While the override is off its level does not matter.
  if (Low(stored) == kErased) return false;
  return High(stored) != High(mfWord);
}

bool LensSettingsModel::IsAfFunctionChanged() const {
  std::uint8_t stored = 0;
  if (!ReadAfFunctionByte(stored)) ReportError(kFnSettingByteTests, kErrByteData);
  return stored != afFunctionByte;
}

bool LensSettingsModel::IsMfSensitivityChanged() const {
  std::uint8_t stored = 0;
  if (!ReadMfSensitivityByte(stored)) ReportError(kFnSettingByteTests, kErrByteData);
  return stored != mfSensitivityByte;
}

bool LensSettingsModel::GetCustomModeChangeStatus(int mode) const {
  std::uint32_t g1 = 0;
  std::uint32_t g2 = 0;
  if (!ReadModeGroups(g1, g2)) {
    ReportError(kFnGetCustomModeChangeStatus, kErrCsData);
    return false;
  }
  int far = 0;
  int os = 0;
  if (IsMlMount()) {
    // An ml lens defaults to the product limiter and to OS 1 or 2 by mode. The standard default is
    // the far-limit index with OS 0, stored as 0xFF.
    far = ProductLimiterDefault();
    os = mode == 1 ? 1 : 2;
  } else {
    far = FarLimitIndex();
  }
  // Bytes 0 and 2 are erased. GroupsEqual skips them on an ml mount, so there only the limiter and
  // OS bytes are compared.
  const std::uint32_t defaults = MakeGroup(kErased, Not8(far), kErased, Not8(os));
  return GroupsEqual(mode == 1 ? g1 : g2, defaults);
}

bool LensSettingsModel::IsWriteCountWithinLimit() const {
  // A zero MFSensCtrl keeps the limit closed whatever the count. The limit is compared as 16 bits.
  return lens_.MFSensCtrl != 0 && WriteCount(writeCounter) < static_cast<std::uint16_t>(lens_.DataWriteNumLimit);
}

LimiterStart LensSettingsModel::FixInitFLValue(std::uint32_t group) const {
  const int n = EncoderPositionCount();
  if (IsMlMount()) {
    const std::uint8_t q = GroupByte(group, 1);
    // An erased byte and any position past the last encoder index fall back to the product
    // default. With no encoder positions, every value falls back.
    if (q != kErased && Not8(q) <= n - 1) return {Not8(q), 0, true};
    ReportError(kFnFixInitFLValue, kErrOutOfRange);
    return {ProductLimiterDefault(), 0, false};
  }
  const int upper = Not8(GroupByte(group, 1));
  const int lower = Not8(GroupByte(group, 2));
  // An erased byte decodes to 0, which passes this test. The fallback spans the whole range, from
  // 0 to n.
  if (upper <= n && lower <= n) return {upper, lower, true};
  ReportError(kFnFixInitFLValue, kErrOutOfRange);
  return {0, n, false};
}

// ---- defaults ----

void LensSettingsModel::ResetEditedValues() {
  if (IsMlMount()) {
    const std::uint8_t r = InvertedProductDefault();
    // The limiter is set to the product default. OS is stored as 0xFE for mode 1 and 0xFD for mode
    // 2.
    mode1Group = MakeGroup(kErased, r, kErased, Not8(1));
    mode2Group = MakeGroup(kErased, r, kErased, Not8(2));
  } else {
    // The upper limiter sits at the encoder count, and AF speed, the lower limiter and OS are
    // erased, so they decode to 0.
    const std::uint32_t group = MakeGroup(kErased, Not8(EncoderPositionCount()), kErased, kErased);
    mode1Group = group;
    mode2Group = group;
  }
}

void LensSettingsModel::ResetAllEditedValues() {
  ResetEditedValues();
  // A product value of 0xAA inverts to 0x55, which is on. Any other value gives 0xFF, which is
  // off. writeCounter and mfSensitivityByte are left as they are.
  const std::uint8_t switchByte = Not8(lens_.MFfunc == 0xAA ? 0xAA : 0);
  mfWord = Word(switchByte, EncodeMfLevel(lens_.MFreset));
  afFunctionByte = Not8(lens_.AFFuncBReset == 0xAA ? 0xAA : 0);
}

CsDefaultsOrigin LensSettingsModel::LoadCsDefaults() { return LoadCsDefaults(lens_.fwLocalPath); }

namespace {

// The length of an open file; nothing when it cannot be told.
std::optional<std::uint64_t> StreamSize(std::ifstream& file) {
  // The read position is left at the end. ReadCsFragments seeks to each place before reading, so
  // this does not matter.
  file.seekg(0, std::ios::end);
  const auto end = static_cast<std::streamoff>(file.tellg());
  if (end < 0) return std::nullopt;
  return static_cast<std::uint64_t>(end);
}

// The `size`-byte CS record at every cs0List place of a firmware file; nothing when a place
// names a block the map lacks or does not lie wholly inside the file.
std::optional<std::vector<CsDefaultFragment>> ReadCsFragments(std::ifstream& file, std::uint64_t fileSize,
                                                              const update::BlockMap& map,
                                                              const update::OffsetList& list, std::size_t size) {
  // Only blocks that both the count and the address vector cover can be used.
  const auto blocks = std::min<std::size_t>({static_cast<std::size_t>(map.count), map.address.size()});
  std::vector<CsDefaultFragment> fragments;
  for (std::size_t j = 0; j < list.index.size(); ++j) {
    const int b = list.index[j];
    // Any bad place fails the whole read, so csDefaults is never filled with part of a file.
    if (b < 0 || static_cast<std::size_t>(b) >= blocks) return std::nullopt;
    // The sum is taken in 64 bits so a large address plus offset cannot wrap.
    const std::uint64_t position = std::uint64_t{map.address[static_cast<std::size_t>(b)]} + list.offset[j];
    if (!Fits(position, size, fileSize)) return std::nullopt;
    CsDefaultFragment fragment;
    fragment.data.resize(size);
    file.seekg(static_cast<std::streamoff>(position));
    file.read(reinterpret_cast<char*>(fragment.data.data()), static_cast<std::streamsize>(size));
    if (!file) return std::nullopt;
    fragment.length = static_cast<std::int32_t>(size);
    fragment.blockIndex = b;
    fragment.offset = static_cast<std::int32_t>(list.offset[j]);
    fragments.push_back(std::move(fragment));
  }
  return fragments;
}

}  // namespace

CsDefaultsOrigin LensSettingsModel::LoadCsDefaults(const std::filesystem::path& firmwareFile) {
  // Cleared first, so every kNone return leaves csDefaults empty.
  csDefaults.clear();
  const auto& list = lens_.cs0List;
  const auto& map = lens_.csMap;
  // A list whose index and offset vectors differ in length is refused outright, unlike ListEntries
  // elsewhere.
  if (map.count <= 0 || list.index.size() != list.offset.size()) return CsDefaultsOrigin::kNone;

  std::ifstream file(firmwareFile, std::ios::binary);
  if (firmwareFile.empty() || !file) return CsDefaultsOrigin::kNone;
  const std::optional<std::uint64_t> fileSize = StreamSize(file);
  if (!fileSize) return CsDefaultsOrigin::kNone;

  const std::size_t size = CsRecordSize();
  if (std::optional<std::vector<CsDefaultFragment>> fragments = ReadCsFragments(file, *fileSize, map, list, size)) {
    csDefaults = std::move(*fragments);
    // The firmware's own custom modes become the edited values.
    if (!csDefaults.empty() && size >= 8) {
      const auto& d = csDefaults.front().data;
      mode1Group = MakeGroup(d[0], d[1], d[2], d[3]);
      mode2Group = MakeGroup(d[4], d[5], d[6], d[7]);
    }
    return CsDefaultsOrigin::kFirmwareFile;
  }

  // The computed record is built from the edited values, so they are reset to the product defaults
  // before being copied.
  ResetAllEditedValues();
  // Room for the record's bytes even when the product information counts no pages.
  csDefaults = ComputedCsDefaults(std::max(size, kStandardCsRecordBytes));
  return CsDefaultsOrigin::kComputed;
}

std::vector<CsDefaultFragment> LensSettingsModel::ComputedCsDefaults(std::size_t recordBytes) const {
  const auto& list = lens_.cs0List;
  std::vector<CsDefaultFragment> fragments;
  for (std::size_t j = 0; j < list.index.size(); ++j) {
    CsDefaultFragment fragment;
    // Bytes the standard record does not set, 10, 11 and anything past 12, stay 0.
    fragment.data.assign(recordBytes, 0);
    PutStandardCsRecord(fragment.data.data());
    fragment.length = static_cast<std::int32_t>(recordBytes);
    fragment.blockIndex = list.index[j];
    fragment.offset = static_cast<std::int32_t>(list.offset[j]);
    fragments.push_back(std::move(fragment));
  }
  return fragments;
}

// The caller must provide at least 13 writable bytes. Bytes 10 and 11 are not touched.
void LensSettingsModel::PutStandardCsRecord(std::uint8_t* at) const {
  for (int i = 0; i < 4; ++i) {
    at[i] = GroupByte(mode1Group, i);
    at[4 + i] = GroupByte(mode2Group, i);
  }
  at[8] = Low(mfWord);
  at[9] = High(mfWord);
  at[12] = afFunctionByte;
}

bool LensSettingsModel::SaveCsSnapshot() {
  if (CsImage.empty()) return false;
  // This call can throw when cs0List has no block-0 place.
  const std::size_t offset = CsRecordOffset();
  const std::size_t size = CsRecordSize();
  const Block& block = CsImage.front();
  // The snapshot covers the whole region, not just the 13 or 8 bytes the readers use.
  if (!Fits(offset, size, block.size())) return false;
  try {
    std::vector<std::uint8_t> copy(block.begin() + static_cast<std::ptrdiff_t>(offset),
                                   block.begin() + static_cast<std::ptrdiff_t>(offset + size));
    csSnapshot = std::move(copy);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

// ---- composition ----

const CsDefaultFragment* LensSettingsModel::CsDefaultAt(int blockIndex, std::uint32_t offset) const {
  for (const auto& fragment : csDefaults) {
    // A negative fragment offset never matches any place.
    if (fragment.blockIndex == blockIndex && fragment.offset >= 0 &&
        static_cast<std::uint32_t>(fragment.offset) == offset) {
      return &fragment;
    }
  }
  return nullptr;
}

std::size_t LensSettingsModel::CsBytesAt(int blockIndex, std::uint32_t offset, CsSource source, bool ml) const {
  switch (source) {
    case CsSource::kEditedValues: return ml ? kMlCsRecordBytes : kStandardCsRecordBytes;
    case CsSource::kSnapshot: return csSnapshot.size();
    case CsSource::kDefaults: {
      // Defaults are never written on an ml mount, so every place stays as it is.
      if (ml) return 0;
      const auto* fragment = CsDefaultAt(blockIndex, offset);
      return fragment != nullptr ? fragment->data.size() : 0;
    }
  }
  return 0;
}

void LensSettingsModel::PutEditedCsRecord(std::uint8_t* at, bool ml) const {
  if (!ml) {
    PutStandardCsRecord(at);
    return;
  }
  // The ml record carries the counter after this write, so each composed ml write counts one more.
  // Byte 3 is left unchanged.
  const std::uint16_t counter = IncrementedWriteCounter(writeCounter);
  at[0] = Low(counter);
  at[1] = High(counter);
  at[2] = mfSensitivityByte;
  at[4] = GroupByte(mode1Group, 1);
  at[5] = GroupByte(mode1Group, 3);
  at[6] = GroupByte(mode2Group, 1);
  at[7] = GroupByte(mode2Group, 3);
}

bool LensSettingsModel::ComposeCsRecord(int blockIndex, std::span<std::uint8_t> block, CsSource source,
                                        DeviceClass deviceClass) const {
  const auto& list = lens_.cs0List;
  // The class is taken from the caller, not from the connected lens, so a write can be composed
  // for either layout.
  const bool ml = deviceClass == DeviceClass::kMlMount;
  const std::size_t region = CsRecordSize();

  // Refuse the whole block before touching it when any place would run past its end.
  for (std::size_t j = 0; j < ListEntries(list); ++j) {
    if (list.index[j] != blockIndex) continue;
    const std::size_t bytes = CsBytesAt(blockIndex, list.offset[j], source, ml);
    if (bytes == 0) continue;
    // The whole record region must fit as well as the bytes written, so a short snapshot still
    // needs room for the full region.
    if (!Fits(list.offset[j], std::max(bytes, region), block.size())) return false;
  }

  for (std::size_t j = 0; j < ListEntries(list); ++j) {
    if (list.index[j] != blockIndex) continue;
    const std::uint32_t offset = list.offset[j];
    // A place that writes 0 bytes is skipped in both passes. This covers an empty snapshot, an ml
    // mount with defaults and a place with no default fragment, so the fragment below is never
    // null.
    if (CsBytesAt(blockIndex, offset, source, ml) == 0) continue;
    std::uint8_t* at = block.data() + offset;
    switch (source) {
      case CsSource::kEditedValues:
        PutEditedCsRecord(at, ml);
        break;
      case CsSource::kSnapshot:
        std::copy(csSnapshot.begin(), csSnapshot.end(), at);
        break;
      case CsSource::kDefaults: {
        const auto* fragment = CsDefaultAt(blockIndex, offset);
        std::copy(fragment->data.begin(), fragment->data.end(), at);
        break;
      }
    }
  }
  return true;
}

}  // namespace cbx::lens
