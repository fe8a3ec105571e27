/*
 * Turns product-information records into ordered JSON for the inspect commands. The full lens
 * record printer writes its fields in eight groups, each in a fixed order. Because ordered_json
 * keeps insertion order where plain json would sort keys, every record prints its keys in the same
 * sequence. Block maps and offset lists have their own printers, used inside the memory layout
 * group and by the dock printer of the product-info commands. RecordSummaryJson gives a short
 * one-row form numbered by the caller.
 */
#include "cli/RecordJson.h"

namespace cbx::cli {

using nlohmann::ordered_json;

// The six fields are copied as they are, with no check of one against another.
ordered_json ToJson(const update::BlockMap& map) {
  return {{"count", map.count}, {"base", map.base},     {"total", map.total},
          {"address", map.address}, {"start", map.start}, {"length", map.length}};
}

// The three fields of an offset list, in this order.
ordered_json ToJson(const update::OffsetList& list) {
  return {{"count", list.count}, {"index", list.index}, {"offset", list.offset}};
}

namespace {

// The product picture and the two focus pictures: where they are stored and their sizes.
void AddPictures(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["lensImagePath"] = r.lensImagePath;
  out["focusFcImagePath"] = r.focusFcImagePath;
  out["focusFlImagePath"] = r.focusFlImagePath;
  out["lensImageSize"] = r.lensImageSize;
  out["focusFcImageSize"] = r.focusFcImageSize;
  out["focusFlImageSize"] = r.focusFlImageSize;
}

// What the device said of itself.
void AddIdentity(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["rawVersion"] = r.rawVersion;
  out["serialNumber"] = r.serialNumber;
  out["productId"] = r.productId;
  out["mountCode"] = r.mountCode;
  out["formatMarker"] = r.formatMarker;
}

// Where its product information, messages and firmware are, on the server and here.
void AddServerFiles(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["productInfoPath"] = r.productInfoPath;
  out["messageInfoPath"] = r.messageInfoPath;
  // Keys keep each member's exact spelling and case, so FWFileName and Fwpath do not follow the
  // camel case of the keys around them.
  out["FWFileName"] = r.FWFileName;
  out["Fwpath"] = r.Fwpath;
  out["fwLocalPath"] = r.fwLocalPath;
}

// The texts of the OS and AF-speed buttons and their messages.
void AddButtonTexts(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["btnOsText1"] = r.btnOsText1;
  out["btnOsText2"] = r.btnOsText2;
  out["btnOsText3"] = r.btnOsText3;
  out["msgOsText1"] = r.msgOsText1;
  out["msgOsText2"] = r.msgOsText2;
  out["msgOsText3"] = r.msgOsText3;
  out["btnAfSpeedText1"] = r.btnAfSpeedText1;
  out["btnAfSpeedText2"] = r.btnAfSpeedText2;
  out["btnAfSpeedText3"] = r.btnAfSpeedText3;
  out["msgAfSpeedText1"] = r.msgAfSpeedText1;
  out["msgAfSpeedText2"] = r.msgAfSpeedText2;
  out["msgAfSpeedText3"] = r.msgAfSpeedText3;
}

// What the product information says of the product and its newest firmware.
void AddProductInfo(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["docLocalPath"] = r.docLocalPath;
  out["InfoPath"] = r.InfoPath;
  out["UpDate"] = r.UpDate;
  out["productName"] = r.productName;
  out["MountName"] = r.MountName;
  out["Fwversion"] = r.Fwversion;
  out["DockVersion"] = r.DockVersion;
}

// What the lens has and what an owner may control.
void AddCapabilities(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["FocusCtrl"] = r.FocusCtrl;
  out["ZoomLens"] = r.ZoomLens;
  out["focalLengths"] = r.focalLengths;
  out["scaleRatios"] = r.scaleRatios;
  out["zoomRatios"] = r.zoomRatios;
  out["CustomSW"] = r.CustomSW;
  out["AFspeedCtrl"] = r.AFspeedCtrl;
  out["OScontrol"] = r.OScontrol;
  out["FocusLimitCtrl"] = r.FocusLimitCtrl;
  out["FocusLimitCtrlReset"] = r.FocusLimitCtrlReset;
  out["encoderPositions"] = r.encoderPositions;
  out["MustFwUp"] = r.MustFwUp;
}

// Where firmware, AF and CS data lie in the device's memory, parsed and as read.
void AddMemoryLayout(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["fwMap"] = ToJson(r.fwMap);
  out["afMap"] = ToJson(r.afMap);
  out["af0List"] = ToJson(r.af0List);
  out["af1List"] = ToJson(r.af1List);
  out["af2List"] = ToJson(r.af2List);
  out["csMap"] = ToJson(r.csMap);
  out["cs0List"] = ToJson(r.cs0List);
  // Each list above prints as an object with count, index and offset; the raw values that follow
  // go out as stored.
  out["rawFocalLength"] = r.rawFocalLength;
  out["rawEncoderPosition"] = r.rawEncoderPosition;
  out["rawScaleRatio"] = r.rawScaleRatio;
  out["rawZoomRatio"] = r.rawZoomRatio;
  out["rawFW"] = r.rawFW;
  out["rawAF"] = r.rawAF;
  out["rawAF0"] = r.rawAF0;
  out["rawAF1"] = r.rawAF1;
  out["rawAF2"] = r.rawAF2;
  out["rawCS"] = r.rawCS;
  out["rawCS0"] = r.rawCS0;
  out["rawAFPA0"] = r.rawAFPA0;
  out["rawAFPA1"] = r.rawAFPA1;
  out["rawAFPA2"] = r.rawAFPA2;
  out["afpa0List"] = ToJson(r.afpa0List);
  out["afpa1List"] = ToJson(r.afpa1List);
  out["afpa2List"] = ToJson(r.afpa2List);
}

// What the update and settings transfers are allowed to do.
void AddUpdateRules(ordered_json& out, const update::CLensUpdateInfoData& r) {
  out["DisplayVer"] = r.DisplayVer;
  out["AfCsProtect"] = r.AfCsProtect;
  out["AfCsProtectReset"] = r.AfCsProtectReset;
  out["FwupOk"] = r.FwupOk;
  out["FirmupMinCBXVer"] = r.FirmupMinCBXVer;
  out["programVersionOk"] = r.programVersionOk;
  out["noUpdateInfo"] = r.noUpdateInfo;
  out["MFCtrl"] = r.MFCtrl;
  out["MFfunc"] = r.MFfunc;
  out["MFreset"] = r.MFreset;
  out["productCodeText"] = r.productCodeText;
  out["deviceCategory"] = r.deviceCategory;
  out["controllerValue"] = r.controllerValue;
  out["AFFuncBCtrl"] = r.AFFuncBCtrl;
  out["AFFuncBReset"] = r.AFFuncBReset;
  out["MFSensCtrl"] = r.MFSensCtrl;
  out["FirmupTransCtrl"] = r.FirmupTransCtrl;
  out["transferMethod"] = r.transferMethod;
  out["DataWriteNumLimit"] = r.DataWriteNumLimit;
}

}  // namespace

// Group order sets key order: pictures first, update rules last. A field added to one group moves
// no key of another.
ordered_json ToJson(const update::CLensUpdateInfoData& r) {
  ordered_json out;
  AddPictures(out, r);
  AddIdentity(out, r);
  AddServerFiles(out, r);
  AddButtonTexts(out, r);
  AddProductInfo(out, r);
  AddCapabilities(out, r);
  AddMemoryLayout(out, r);
  AddUpdateRules(out, r);
  return out;
}

// Takes the record by value; the caller's record is left untouched.
nlohmann::ordered_json RecordSummaryJson(update::CLensUpdateInfoData record, int index) {
  nlohmann::ordered_json row;
  // Supplied by the caller and printed first, ahead of the record's fields.
  row["index"] = index;
  row["productName"] = record.productName;
  row["productCodeText"] = record.productCodeText;
  row["serialNumber"] = record.serialNumber;
  row["deviceCategory"] = record.deviceCategory;
  row["mountCode"] = record.mountCode;
  row["rawVersion"] = record.rawVersion;
  // The only derived value in the row: GetDisplayVersion is the same call product-info prints,
  // while the other keys copy fields straight.
  row["displayVersion"] = update::GetDisplayVersion(record);
  row["Fwversion"] = record.Fwversion;
  row["UpDate"] = record.UpDate;
  return row;
}

}  // namespace cbx::cli
