// How the window names a device beside its picture and in the history list's tooltips:
// mount, serial number and firmware version, one per line.
#pragma once

#include <QString>
#include <string>

#include "app/TextResources.h"
#include "update/LensUpdateInfo.h"

namespace cbx::ui {

// "KV Mount\nS/N 12345678\nFirmware version 1.02", the version written as `version` says;
// empty when the device's mount is not known.
QString DeviceInformationText(const TextTable& texts, const update::CLensUpdateInfoData& device,
                              const std::string& version);
// The version as the home screen of the device's category writes it.
std::string HomeVersionOf(const update::CLensUpdateInfoData& device);
// The delete question of the history list, naming the device and its serial number.
QString DeleteQuestion(const TextTable& texts, const update::CLensUpdateInfoData& device);

}  // namespace cbx::ui
