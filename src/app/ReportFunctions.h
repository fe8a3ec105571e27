// The function numbers of the numbered error reports, named once. `FunctionName` turns one
// into the name the log shows; a report's number is function * 100 + error.
#pragma once

namespace cbx {

// No function: the report shows the error alone.
inline constexpr int kFnNone = 0;

// Sequences and update checks.
inline constexpr int kFnDockSequence = 1;  // StartDockFWUpdateSequence
inline constexpr int kFnLensSequence = 2;  // StartLensFWUpdateSequence
inline constexpr int kFnDockCheck = 3;     // DockFWUpdateCheckThread
inline constexpr int kFnLensCheck = 4;     // LensFWUpdateCheckThread

// History files.
inline constexpr int kFnLoadLens = 5;   // LoadLensUpdateInfoData
inline constexpr int kFnSaveLens = 6;   // SaveLensUpdateInfoData
inline constexpr int kFnLoadImage = 7;  // LoadImageFile
inline constexpr int kFnSaveImage = 8;  // SaveImageFile
inline constexpr int kFnLoadDock = 9;   // LoadDockHistory

// Firmware transfers.
inline constexpr int kFnDockFWUpdate = 10;
inline constexpr int kFnDockFWUpdateThread = 11;
inline constexpr int kFnLensFWUpdate = 20;
inline constexpr int kFnLensFWUpdateThread = 21;

// Lens settings: transfers and the model.
inline constexpr int kFnAfDataWrite = 30;              // AFDataWrite
inline constexpr int kFnAfDataWritingThread = 31;      // AFDataWritingThread
inline constexpr int kFnCsDataWrite = 40;              // CSDataWrite
inline constexpr int kFnCustomDataWritingThread = 41;  // CustomDataWritingThread
inline constexpr int kFnAfFineBack = 50;               // the AF fine-adjustment screen's Back
inline constexpr int kFnAfFineWrite = 51;              // the AF fine-adjustment screen's Write
inline constexpr int kFnUpdateAFGridValue = 52;
inline constexpr int kFnIsChangeAFData = 53;
inline constexpr int kFnAfDataReadThread = 54;
inline constexpr int kFnModeDetailsWrite = 60;  // the custom-mode overview's Write
inline constexpr int kFnGetCSSingleData = 61;
inline constexpr int kFnIsChangeCSDoubleData = 62;
inline constexpr int kFnIsChangeCSData = 63;
inline constexpr int kFnGetCustomModeChangeStatus = 64;
inline constexpr int kFnUpdateControls = 65;  // a customisation screen shows what the lens holds
inline constexpr int kFnSetMessageText = 66;
inline constexpr int kFnModeDetailsBack = 67;     // the custom-mode overview's Back
inline constexpr int kFnCsDataReadThread = 68;    // CSDataReadThread
inline constexpr int kFnBothDataRead = 70;        // BothDataRead
inline constexpr int kFnBothDataReadThread = 71;  // BothDataReadThread
inline constexpr int kFnEMCReadAFData = 80;
inline constexpr int kFnEMCWriteAFData = 81;
inline constexpr int kFnFixInitFLValue = 90;
inline constexpr int kFnManualBack = 100;  // the manual-override screen's Back: the record read again
inline constexpr int kFnManualWrite = 101;  // the manual-override screen's Write
inline constexpr int kFnIsChangeMFData = 103;
// The AF-function screen's Back, also used by the MF-sensitivity screen's Back: the record read again.
inline constexpr int kFnAfFunctionBack = 110;
inline constexpr int kFnAfFunctionWrite = 111;  // the AF-function screen's Write: the record read again
inline constexpr int kFnSettingByteTests = 112;  // not in the name table: the report shows the number only

}  // namespace cbx
