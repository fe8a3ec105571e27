/*
 * Turns a function number and an error number into the text of an error report. Each number is
 * looked up in its own table, and the report joins the function's name, a combined code and the
 * error's text. FunctionName searches the pair table from the start, while ErrorText indexes the
 * text array directly. Both return an empty view for a number they do not know, which leaves that
 * part of the report blank rather than failing.
 */
#include "app/ErrorTables.h"

#include <array>
#include <cstdio>
#include <utility>

#include "app/ReportFunctions.h"

namespace cbx {

namespace {

// Searched from the start, so entry order does not matter unless a number were listed twice; the
// first entry would then win.
constexpr std::pair<int, std::string_view> kFunctionNames[] = {
    {kFnDockSequence, "StartDockFWUpdateSequence"},
    {kFnLensSequence, "StartLensFWUpdateSequence"},
    {kFnDockCheck, "DockFWUpdateCheckThread"},
    {kFnLensCheck, "LensFWUpdateCheckThread"},
    {kFnLoadLens, "LoadLensUpdateInfoData"},
    {kFnSaveLens, "SaveLensUpdateInfoData"},
    {kFnLoadImage, "LoadImageFile"},
    {kFnSaveImage, "SaveImageFile"},
    {kFnLoadDock, "LoadDockHistory"},
    {kFnDockFWUpdate, "DockFWUpdate"},
    {kFnDockFWUpdateThread, "DockFWUpdateThread"},
    {kFnLensFWUpdate, "LensFWUpdate"},
    {kFnLensFWUpdateThread, "LensFWUpdateThread"},
    {kFnAfDataWrite, "AFDataWrite"},
    {kFnAfDataWritingThread, "AFDataWritingThread"},
    {kFnCsDataWrite, "CSDataWrite"},
    {kFnCustomDataWritingThread, "CustomDataWritingThread"},
    {kFnAfFineBack, "OnBnClickedBtnAfFocusAdjBack"},
    {kFnAfFineWrite, "OnBnClickedBtnAfFocusAdjWrite"},
    {kFnUpdateAFGridValue, "UpdateAFGridValue"},
    {kFnIsChangeAFData, "IsChangeAFData"},
    {kFnAfDataReadThread, "AFDataReadThread"},
    {kFnModeDetailsWrite, "OnBnClickedBtnSelDtlsWrite"},
    {kFnGetCSSingleData, "GetCSSingleData"},
    {kFnIsChangeCSDoubleData, "IsChangeCSDoubleData"},
    {kFnIsChangeCSData, "IsChangeCSData"},
    {kFnGetCustomModeChangeStatus, "GetCustomModeChangeStatus"},
    {kFnUpdateControls, "UpdateControls"},
    {kFnSetMessageText, "SetMessageText"},
    {kFnModeDetailsBack, "OnBnClickedBtnSelDtlsBack"},
    {kFnCsDataReadThread, "CSDataReadThread"},
    {kFnBothDataRead, "BothDataRead"},
    {kFnBothDataReadThread, "BothDataReadThread"},
    {kFnEMCReadAFData, "EMCReadAFData"},
    {kFnEMCWriteAFData, "EMCWriteAFData"},
    {kFnFixInitFLValue, "FixInitFLValue"},
    {kFnManualBack, "OnBnClickedBtnManualBack"},
    {kFnManualWrite, "OnBnClickedBtnManualWrite"},
    {kFnIsChangeMFData, "IsChangeMFData"},
    {kFnAfFunctionBack, "OnBnClickedBtnAfFuncSetBack"},
    {kFnAfFunctionWrite, "OnBnClickedBtnAfFuncSetWrite"},
};

// Indexed by error number; 0 is unused.
constexpr std::array<std::string_view, 42> kErrorTexts{
    "",
    "Cannot Read DOCK FW Ver.",
    "Cannot Check DOCK Update",
    "Cannot Read Lens SerialNo.",
    "Cannot Read Lens MountCode",
    "Cannot Read Lens FW Ver.",
    "Failed to Update ErrLens",
    "Cannot Check Lens Update",
    "Cannot Get Lens Info",
    "Failed to Create Local Folder",
    "Failed to Download",
    "Failed to Get Server URL",
    "Failed to Open Lens History File",
    "Failed to Load Lens Image File",
    "Failed to Load AF Scale Image File",
    "Failed to Load FL Scale Image File",
    "Failed to Open File",
    "Failed to Write File",
    "Failed to Save Lens Image",
    "Failed to Save AF Scal Image",
    "Failed to Save FL Scal Image",
    "Failed to Overwrite File",
    "Failed to Delete Temp File",
    "Size of File is Different",
    "Failure",
    "Dock failure",
    "DOCK Req Command Err",
    "DOCK Res Command Err",
    "Size of Sector is Different",
    "UPDATE_STATUS Command Err",
    "Other Err",
    "Lens failure",
    "Dock is not Connected",
    "Lens is not Connected",
    "Failed to Copy BlockData",
    "Failed to Get AF Data",
    "Failed to Get CS Data",
    "Failed to Get Selected CS Mode Data",
    "Data Out of Range",
    "Failed to Get MF Data",
    "Failed to Get AFFUNC Data",
    "Damaged History File Kept",
};

}  // namespace

std::string_view FunctionName(int functionNumber) {
  for (const auto& [number, name] : kFunctionNames) {
    if (number == functionNumber) return name;
  }
  return {};
}

std::string_view ErrorText(int errorNumber) {
  // 0, negative numbers and anything at or past the array size of 42 give an empty view, so 41 is
  // the last number with a text.
  if (errorNumber <= 0 || errorNumber >= static_cast<int>(kErrorTexts.size())) return {};
  return kErrorTexts[static_cast<std::size_t>(errorNumber)];
}

std::string BuildErrorReport(int functionNumber, int errorNumber, std::uint16_t commandCode,
                             std::string_view detail) {
  std::string text(ErrorText(errorNumber));
  // Only errors 26 and 27, the dock request and response command errors, get the command code
  // appended. %4x pads to four places with spaces: code 0x1a gives ":  1a" and 0xabcd gives
  // ":abcd". A uint16 needs at most four hex digits, so the 16-byte buffer always fits.
  if (errorNumber == 26 || errorNumber == 27) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, ":%4x", static_cast<unsigned>(commandCode));
    text += suffix;
  }
  std::string report = "Func::";
  report += FunctionName(functionNumber);
  report += "\nErrNo.";
  // The combined code puts the function number in front of two error digits: function 3 with error
  // 12 gives "ErrNo.312".
  report += std::to_string(functionNumber * 100 + errorNumber);
  report += "::";
  report += text;
  // A non-empty detail is quoted after the text. For function 3 and error 12, this gives
  // "Func::<name>\nErrNo.312::Failed to Open Lens History File:\"<detail>\"".
  if (!detail.empty()) {
    report += ":\"";
    report += detail;
    report += "\"";
  }
  return report;
}

}  // namespace cbx
