/*
 * Keeps dock records in a mutex-guarded vector, with a revision that rises on each change of
 * content. UpdateDockHistory writes by mount name, LookupDockHistory reads by version and mount
 * text, and Add and Clear serve loading the history file.
 */
#include "update/DockHistory.h"

#include <algorithm>

#include "update/LensUpdateInfo.h"

namespace cbx::update {

void DockHistory::UpdateDockHistory(const std::string& versionText, const std::string& mountText,
                                    const std::string& mountName, const std::string& displayVersion) {
  DockInfoRecord record;
  record.mountText = mountText;
  record.mountName = mountName;
  record.versionText = versionText;
  record.displayVersion = displayVersion;
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(records_.begin(), records_.end(),
                               [&](const DockInfoRecord& r) { return r.mountName == mountName; });
  // An identical record leaves the revision alone, so an unchanged history need not be saved. A
  // record with the same mount name but other fields is replaced where it stands.
  if (it != records_.end() && *it == record) return;
  if (it != records_.end()) *it = record;
  else records_.push_back(record);
  ++revision_;
}

bool DockHistory::LookupDockHistory(const std::string& versionText, const std::string& mountText,
                                    std::uint8_t dockFormatMarker,
                                    const std::string& dockDeviceVersionDisplay,
                                    std::string& displayVersion, std::string& mountName) const {
  std::lock_guard lock(mutex_);
  const auto it = std::find_if(records_.begin(), records_.end(), [&](const DockInfoRecord& r) {
    return r.versionText == versionText && r.mountText == mountText;
  });
  if (it == records_.end()) return false;
  mountName = it->mountName;
  // An extended-format dock shows the version read from the device, not the stored one; the stored
  // mount name is returned either way.
  displayVersion =
      dockFormatMarker == kExtendedFormatMarker ? dockDeviceVersionDisplay : it->displayVersion;
  if (displayVersion == "f.ff") displayVersion.clear();
  return true;
}

void DockHistory::Add(const DockInfoRecord& record) {
  std::lock_guard lock(mutex_);
  records_.push_back(record);
  ++revision_;
}

void DockHistory::Clear() {
  std::lock_guard lock(mutex_);
  // Clearing an empty list changes nothing, so the revision stays.
  if (!records_.empty()) ++revision_;
  records_.clear();
}

std::uint64_t DockHistory::Revision() const {
  std::lock_guard lock(mutex_);
  return revision_;
}

std::vector<DockInfoRecord> DockHistory::Records() const {
  std::lock_guard lock(mutex_);
  return records_;
}

}  // namespace cbx::update
