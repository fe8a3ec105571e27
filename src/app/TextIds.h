// Every text id of String.txt, named once. The table holds the text in each language;
// the comment beside a name is its English text.
#pragma once

namespace cbx {

// The program, the top bar.
inline constexpr int kTextProgramName = 10;  // ORVANE Calibrix
inline constexpr int kTextFontTableVersion = 100;  // 0
inline constexpr int kTextNoDeviceConnected = 200;  // No device connected
inline constexpr int kTextProductWebsite = 201;  // Product Website
inline constexpr int kTextNoLensAttached = 202;  // No lens attached
inline constexpr int kTextConnectionHistory = 203;  // Connection History (the history list, for screen readers)
inline constexpr int kTextAfZone = 204;  // Zone %d (an AF fine-adjustment cell's distance zone, for screen readers)

// The start screen.
inline constexpr int kTextConnectDevice = 1000;  // Connect your USB dock, mount converter or flash unit.
inline constexpr int kTextAttachLens = 1001;  // Attach a lens to the USB dock.

// The device home screens.
inline constexpr int kTextHomeDeviceInformation = 1100;  // Device Information
inline constexpr int kTextHomeNoInformation = 1101;  // No device information available.
inline constexpr int kTextHomeServices = 1102;  // Services
inline constexpr int kTextHomeUpdateDescription = 1103;  // Update the firmware to the latest version.
inline constexpr int kTextHomeCustomiseDescription = 1104;  // Fine-tune the AF, set up custom modes and change other…
inline constexpr int kTextHomeFirmwareUpdate = 1105;  // Firmware Update
inline constexpr int kTextHomeCustomise = 1106;  // Customise
inline constexpr int kTextHomeFirmwareVersion = 1107;  // Firmware version

// The customisation menu.
inline constexpr int kTextCustomiseTitle = 1200;  // Customisation
inline constexpr int kTextCustomiseMessage = 1201;  // Select the setting you want to change.
inline constexpr int kTextCustomiseAfFine = 1202;  // AF Fine Adjustment
inline constexpr int kTextCustomiseCustomModes = 1203;  // Custom Modes
inline constexpr int kTextCustomiseManualOverride = 1204;  // Manual Override
inline constexpr int kTextCustomiseAfFunction = 1205;  // AF Function Button
inline constexpr int kTextCustomiseResetAll = 1206;  // Reset All
inline constexpr int kTextCustomiseEmcTest = 1207;  // EMC Test
inline constexpr int kTextCustomiseBack = 1208;  // Back
inline constexpr int kTextCustomiseAfFineDescription = 1209;  // Fine-tune the autofocus position for each focal lengt…
inline constexpr int kTextCustomiseCustomModesDescription = 1210;  // Set the AF speed, focus limiter and OS for custo…
inline constexpr int kTextCustomiseResetDescription = 1211;  // Return all customised lens settings to their defaults.
inline constexpr int kTextCustomiseRestore = 1220;  // Restore Earlier Settings…

// The customisation menu of a mirrorless-mount lens.
inline constexpr int kTextMlCustomiseTitle = 1212;  // Customisation
inline constexpr int kTextMlCustomiseMessage = 1213;  // Select the setting you want to change.
inline constexpr int kTextMlCustomiseMfSensitivity = 1214;  // MF Sensitivity
inline constexpr int kTextMlCustomiseCustomModes = 1215;  // Custom Modes
inline constexpr int kTextMlCustomiseResetAll = 1216;  // Reset All
inline constexpr int kTextMlCustomiseBack = 1217;  // Back
inline constexpr int kTextMlCustomiseMfSensitivityDescription = 1218;  // Choose how quickly the focus moves when you…
inline constexpr int kTextMlCustomiseResetDescription = 1219;  // Returns MF sensitivity and custom modes to their def…

// AF fine adjustment.
inline constexpr int kTextAfFineTitle = 1300;  // AF Fine Adjustment
inline constexpr int kTextAfFineMessage = 1301;  // Select a cell, then set its correction with the slider or…
inline constexpr int kTextAfFineNote = 1302;  // Each row is a focal length and each cell a focusing dista…
inline constexpr int kTextAfFineWrite = 1303;  // Write
inline constexpr int kTextAfFineClearAll = 1304;  // Clear All
inline constexpr int kTextAfFineBack = 1305;  // Back

// Custom modes.
inline constexpr int kTextCustomModesTitle = 1400;  // Custom Modes
inline constexpr int kTextCustomModesChanged = 1401;  // Changed
inline constexpr int kTextCustomModesDefault = 1402;  // Default
inline constexpr int kTextCustomModesC1 = 1403;  // Custom Mode C1
inline constexpr int kTextCustomModesC2 = 1404;  // Custom Mode C2
inline constexpr int kTextCustomModesBack = 1405;  // Back

// A custom mode's details.
inline constexpr int kTextModeDetailsTitlePrefix = 1500;  // Custom Mode 
inline constexpr int kTextModeDetailsAfSpeedLine = 1501;  // AF speed: %s
inline constexpr int kTextModeDetailsLimiterLine = 1502;  // Focus limiter: %s
inline constexpr int kTextModeDetailsOsLine = 1503;  // OS: %s
inline constexpr int kTextModeDetailsAfSpeed = 1504;  // AF Speed
inline constexpr int kTextModeDetailsLimiter = 1505;  // Focus Limiter
inline constexpr int kTextModeDetailsOs = 1506;  // OS
inline constexpr int kTextModeDetailsWrite = 1507;  // Write
inline constexpr int kTextModeDetailsBack = 1508;  // Back
inline constexpr int kTextModeDetailsLimitedRange = 1509;  // Limited range
inline constexpr int kTextModeDetailsFullRange = 1510;  // Full range
inline constexpr int kTextModeDetailsMessage = 1511;  // Choose a setting to change, then click Write to save it t…

// AF speed.
inline constexpr int kTextAfSpeedTitle = 1600;  // AF Speed
inline constexpr int kTextAfSpeedCurrent = 1601;  // Current setting in the lens: %s
inline constexpr int kTextAfSpeedSpeedDescription = 1602;  // Gives priority to focusing speed.
inline constexpr int kTextAfSpeedStandardDescription = 1603;  // Balances focusing speed and smoothness.
inline constexpr int kTextAfSpeedSmoothDescription = 1604;  // Gives priority to smooth, quiet focusing.
inline constexpr int kTextAfSpeedSpeed = 1605;  // Speed Priority
inline constexpr int kTextAfSpeedStandard = 1606;  // Standard
inline constexpr int kTextAfSpeedSmooth = 1607;  // Smooth Priority
inline constexpr int kTextAfSpeedBack = 1608;  // Back

// Focus limiter.
inline constexpr int kTextLimiterTitle = 1700;  // Focus Limiter
inline constexpr int kTextLimiterMessage = 1701;  // Drag the two handles to set the range in which the lens f…
inline constexpr int kTextLimiterReset = 1702;  // Reset
inline constexpr int kTextLimiterBack = 1703;  // Back
inline constexpr int kTextLimiterNote = 1704;  // The new range is written to the lens from the custom mode…
inline constexpr int kTextLimiterMlMessage = 1705;  // Drag the handle to set the limit of the focusing range.

// OS (optical stabiliser).
inline constexpr int kTextOsTitle = 1800;  // OS (Optical Stabiliser)
inline constexpr int kTextOsCurrent = 1801;  // Current setting in the lens: %s
inline constexpr int kTextOsDynamicDescription = 1802;  // Strong stabilisation for a steady viewfinder image.
inline constexpr int kTextOsStandardDescription = 1803;  // Standard stabilisation for most situations.
inline constexpr int kTextOsModerateDescription = 1804;  // Moderate stabilisation for a natural viewfinder image.
inline constexpr int kTextOsDynamic = 1805;  // Dynamic
inline constexpr int kTextOsStandard = 1806;  // Standard
inline constexpr int kTextOsModerate = 1807;  // Moderate
inline constexpr int kTextOsBack = 1808;  // Back
inline constexpr int kTextOsMlCurrent = 1809;  // Current OS mode in the lens: %s

// Manual override.
inline constexpr int kTextManualTitle = 1900;  // Manual Override
inline constexpr int kTextManualMessage = 1901;  // Choose whether the focus ring can take over from autofocus.
inline constexpr int kTextManualUseDescription = 1902;  // Use: turn the focus ring during AF to adjust the focus ma…
inline constexpr int kTextManualUse = 1903;  // Use
inline constexpr int kTextManualNotUse = 1904;  // Do Not Use
inline constexpr int kTextManualWrite = 1905;  // Write
inline constexpr int kTextManualBack = 1906;  // Back
inline constexpr int kTextManualLevelDescription = 1907;  // Sensitivity: how readily the manual override responds (1…
inline constexpr int kTextManualReset = 1908;  // Reset

// The about box.
inline constexpr int kTextAboutVersion = 2001;  // Version

// The licence dialog.
inline constexpr int kTextLicenceClose = 2101;  // Close

// The dock-information dialog.
inline constexpr int kTextDockInfoTitle = 2200;  // USB Dock Information
inline constexpr int kTextDockInfoCheck = 2201;  // Check for Firmware Updates
inline constexpr int kTextDockInfoClose = 2202;  // Close
inline constexpr int kTextDockInfoUsbDock = 2203;  // USB Dock
inline constexpr int kTextDockInfoNoInformation = 2204;  // No information available.
inline constexpr int kTextDockInfoFirmwareVersion = 2205;  // Firmware version
inline constexpr int kTextDockInfoFlashUnit = 2206;  // Flash Unit
inline constexpr int kTextDockInfoMlUsbDock = 2207;  // USB Dock (Mirrorless Mount)

// The about box.
inline constexpr int kTextAboutTitle = 2300;  // About ORVANE Calibrix
inline constexpr int kTextAboutLicence = 2301;  // Licence Information

// The licence dialog.
inline constexpr int kTextLicenceTitle = 2400;  // Licence Information
inline constexpr int kTextLicenceHeading = 2401;  // Third-party software licences
inline constexpr int kTextLicenceCopy = 2402;  // Copy to Clipboard

// Message dialogs: title and button labels.
inline constexpr int kTextButtonOk = 3002;  // OK
inline constexpr int kTextButtonCancel = 3003;  // Cancel
inline constexpr int kTextButtonYes = 3004;  // Yes
inline constexpr int kTextButtonNo = 3005;  // No
inline constexpr int kTextMessageTitle = 3006;  // Message
inline constexpr int kTextMessageVersion = 3007;  // Version
inline constexpr int kTextButtonClose = 3008;  // Close
inline constexpr int kTextButtonUpdateDetails = 3009;  // View Update Details
inline constexpr int kTextButtonContinue = 3010;  // Continue
inline constexpr int kTextButtonGoBack = 3011;  // Go Back
inline constexpr int kTextButtonNotNow = 3012;  // Not Now
inline constexpr int kTextButtonRetry = 3013;  // Retry

// Messages of the lens and the USB device.
inline constexpr int kTextUpToDate = 3101;  // The firmware is up to date.
inline constexpr int kTextDeleteFromHistory = 3102;  // Delete this device from the history?
inline constexpr int kTextDeleteNamedDevice = 3150;  // Delete %s, S/N %s, from the history?
inline constexpr int kTextOfferLensUpdate = 3103;  // New firmware is available for this lens. Do you want to u…
inline constexpr int kTextReadBeforeContinuing = 3104;  // Before you continue, please read the following.
inline constexpr int kTextUpdating = 3105;  // Updating the firmware. Do not disconnect the USB cable or…
inline constexpr int kTextLensUpdated = 3106;  // The lens firmware update is complete.
inline constexpr int kTextOfferDockUpdate = 3107;  // New firmware is available for the USB device. Do you want…
inline constexpr int kTextLensFirmwareIncomplete = 3108;  // The lens firmware may be incomplete. Do you want to insta…
inline constexpr int kTextLensUpdateFailed = 3109;  // The lens firmware update could not be completed.  Detach …
inline constexpr int kTextDockUpdated = 3110;  // The USB device firmware update is complete.
inline constexpr int kTextCheckingForUpdates = 3111;  // Checking for updates…
inline constexpr int kTextLensPrecautions = 3112;  // While data is being written:  •  Do not disconnect the US…
inline constexpr int kTextVersionLine = 3113;  // Firmware version: %s
inline constexpr int kTextServerUnreachable = 3114;  // Could not connect to the update server. Check your intern…
inline constexpr int kTextShowingSavedInformation = 3115;  // The update information could not be downloaded. The info…
inline constexpr int kTextLensNoUpdateInformation = 3116;  // Could not get update information for this lens. Check yo…
inline constexpr int kTextLensNotRecognised = 3117;  // The lens could not be recognised. Detach the lens and att…
inline constexpr int kTextDockTooOld = 3118;  // This lens needs newer USB dock or mount converter firmwar…
inline constexpr int kTextResetToDefaults = 3119;  // Reset the settings to their defaults?
inline constexpr int kTextDiscardChanges = 3120;  // Your changes have not been written to the lens. Do you wa…
inline constexpr int kTextCannotCommunicate = 3121;  // Could not communicate with the USB device.  Disconnect th…
inline constexpr int kTextReadingSettings = 3122;  // Reading the lens settings… Do not detach the lens.
inline constexpr int kTextWritingSettings = 3123;  // Writing the settings to the lens… Do not detach the lens.
inline constexpr int kTextSettingsWritten = 3124;  // The settings have been written to the lens.
inline constexpr int kTextSettingsNotWritten = 3125;  // The settings could not be written to the lens. Check that…
inline constexpr int kTextUnreadableVersion = 3126;  // The firmware version of the USB device cannot be read. Do…
inline constexpr int kTextNoPdfViewer = 3127;  // No application for opening PDF files was found. Install a…
inline constexpr int kTextLensUpToDate = 3128;  // The lens firmware is up to date.
inline constexpr int kTextDockUpToDate = 3129;  // The USB device firmware is up to date.
inline constexpr int kTextCheckingLens = 3130;  // Checking for lens firmware updates…
inline constexpr int kTextCheckingDock = 3131;  // Checking for USB device firmware updates…
inline constexpr int kTextSettingsUnreadable = 3132;  // The lens settings could not be read.  Detach the lens fro…
inline constexpr int kTextPleaseWait = 3133;  // Please wait…
inline constexpr int kTextNewerProgram = 3134;  // A new version of ORVANE Calibrix is available. Do you wan…
inline constexpr int kTextLensNeedsNewerProgram = 3135;  // Updating this lens requires a newer version of ORVANE Cal…
inline constexpr int kTextSavingSettingsBeforeUpdate = 3136;  // Saving the lens settings before the update… Do not de…
inline constexpr int kTextWritingSettingsAfterUpdate = 3137;  // Writing the lens settings after the update… Do not de…
inline constexpr int kTextLensNoInformation = 3138;  // No update information is available for this lens.
inline constexpr int kTextNoInformation = 3139;  // No update information is available for this USB device.
inline constexpr int kTextCustomiseNeedsLensUpdate = 3140;  // Customisation is unavailable until the lens firmware is…
inline constexpr int kTextDeviceAccessDenied = 3141;  // Access to the connected USB device was denied. Install th…

// The restore of earlier lens settings and the lens settings files.
inline constexpr int kTextRestoreTitle = 3160;  // Restore Earlier Settings
inline constexpr int kTextRestoreListHeading = 3161;  // Settings kept before each write to this lens, newest fi…
inline constexpr int kTextRestoreButton = 3162;  // Restore
inline constexpr int kTextRestoreNoneKept = 3163;  // No earlier settings of this lens are kept.
inline constexpr int kTextRestoreSameAsLens = 3164;  // Same as the lens
inline constexpr int kTextRestoreQuestion = 3165;  // Restore these settings into the lens? Changes: %1
inline constexpr int kTextRestoreOtherSerial = 3166;  // These settings were saved from the lens with serial num…
inline constexpr int kTextRestoreWriteCount = 3167;  // Restore these settings into the lens? This uses one mo…
inline constexpr int kTextRestoreOtherProduct = 3168;  // These settings belong to another lens model and cannot …
inline constexpr int kTextRestoreOtherLayout = 3169;  // These settings were saved with firmware that stores the…
inline constexpr int kTextRestoreWriteLimit = 3170;  // This lens cannot take any more settings writes.
inline constexpr int kTextRestoreSame = 3171;  // The lens already holds these settings. Nothing was writ…
inline constexpr int kTextRestoreReadBackDiffers = 3172;  // The settings read back from the lens differ from those …
inline constexpr int kTextSettingsFileUnreadable = 3173;  // The file could not be read as lens settings.
inline constexpr int kTextSettingsFileNotSaved = 3174;  // The lens settings could not be saved to the file.

// Messages of the mount converter.
inline constexpr int kTextConverterOffer = 3201;  // New firmware is available. Do you want to update the firm…
inline constexpr int kTextConverterUpdated = 3202;  // The firmware update is complete.
inline constexpr int kTextConverterIncomplete = 3203;  // The firmware of the attached device may be incomplete. Do…
inline constexpr int kTextConverterCannotCommunicate = 3204;  // Could not communicate with the mount converter.  Disc…
inline constexpr int kTextConverterPrecautions = 3205;  // While the mount converter firmware is being written:  •  …
inline constexpr int kTextConverterNoUpdateInformation = 3206;  // Could not get update information for the mount conv…
inline constexpr int kTextConverterNotRecognised = 3207;  // The mount converter could not be recognised. Disconnect i…
inline constexpr int kTextConverterUpToDate = 3208;  // The firmware is up to date.
inline constexpr int kTextConverterChecking = 3209;  // Checking for firmware updates…
inline constexpr int kTextConverterNeedsNewerProgram = 3210;  // Updating the mount converter requires a newer version…
inline constexpr int kTextConverterNoInformation = 3211;  // No update information is available for this device.

// Messages of the flash unit.
inline constexpr int kTextFlashOffer = 3301;  // New firmware is available for the flash unit. Do you want…
inline constexpr int kTextFlashUpdated = 3302;  // The flash unit firmware update is complete.
inline constexpr int kTextFlashIncomplete = 3303;  // The flash unit firmware may be incomplete. Do you want to…
inline constexpr int kTextFlashUpdateFailed = 3304;  // The flash unit firmware update could not be completed.  D…
inline constexpr int kTextFlashPrecautions = 3305;  // While the flash unit firmware is being written:  •  Do no…
inline constexpr int kTextFlashNoUpdateInformation = 3306;  // Could not get update information for the flash unit. Ch…
inline constexpr int kTextFlashNotRecognised = 3307;  // The flash unit could not be recognised. Disconnect it and…
inline constexpr int kTextFlashUsbFirmwareFirst = 3308;  // The USB firmware of the flash unit must be updated first.…
inline constexpr int kTextFlashUpToDate = 3309;  // The flash unit firmware is up to date.
inline constexpr int kTextFlashChecking = 3310;  // Checking for flash unit firmware updates…
inline constexpr int kTextFlashNeedsNewerProgram = 3311;  // Updating the flash unit requires a newer version of ORVAN…
inline constexpr int kTextFlashNoInformation = 3312;  // No update information is available for this flash unit.
inline constexpr int kTextFlashPreparing = 3313;  // Preparing the flash unit…
inline constexpr int kTextFlashBusy = 3314;  // The flash unit is busy. Wait until it is ready, then conn…
inline constexpr int kTextProgramTooOld = 3315;  // Updating the USB firmware of this flash unit requires a n…

// Messages of the connection history.
inline constexpr int kTextImportReplacesHistory = 3316;  // Importing replaces the current connection history with th…
inline constexpr int kTextHistoryFileUnreadable = 3317;  // The file could not be read. It may be damaged or may not …
inline constexpr int kTextHistoryNotImported = 3318;  // The connection history could not be imported. The previou…
inline constexpr int kTextHistoryNotExported = 3319;  // The connection history could not be exported.
inline constexpr int kTextHistoryKept = 3320;  // A connection history file could not be read completely. T…
inline constexpr int kTextHistoryLeftAsItWas = 3321;  // A connection history file could not be read completely an…

// Menus.
inline constexpr int kTextMenuFile = 4000;  // &File
inline constexpr int kTextMenuDockInformation = 4001;  // USB Dock Information
inline constexpr int kTextMenuExit = 4002;  // Exit
inline constexpr int kTextMenuImportHistory = 4003;  // Import Connection History
inline constexpr int kTextMenuExportHistory = 4004;  // Export Connection History
inline constexpr int kTextMenuSaveLensSettings = 4005;  // Save Lens Settings…
inline constexpr int kTextMenuLoadLensSettings = 4006;  // Load Lens Settings…
inline constexpr int kTextMenuHelp = 4010;  // &Help
inline constexpr int kTextMenuUserManual = 4011;  // User Manual
inline constexpr int kTextMenuAbout = 4012;  // About ORVANE Calibrix
inline constexpr int kTextMenuServiceNetwork = 4013;  // Worldwide Service Network
inline constexpr int kTextEmcTest = 4014;  // EMC Test

// AF function button.
inline constexpr int kTextAfFunctionTitle = 5000;  // AF Function Button
inline constexpr int kTextAfFunctionMessage = 5001;  // Choose what the AF function button on the lens does.
inline constexpr int kTextAfFunctionAfOn = 5002;  // AF-ON
inline constexpr int kTextAfFunctionAfl = 5003;  // AFL
inline constexpr int kTextAfFunctionAfOnDescription = 5004;  // AF-ON: pressing the button starts autofocus.
inline constexpr int kTextAfFunctionAflDescription = 5005;  // AFL: pressing the button locks the focus.
inline constexpr int kTextAfFunctionResetDescription = 5006;  // Reset returns the button to its default function.
inline constexpr int kTextAfFunctionWrite = 5007;  // Write
inline constexpr int kTextAfFunctionReset = 5008;  // Reset
inline constexpr int kTextAfFunctionBack = 5009;  // Back

// MF sensitivity.
inline constexpr int kTextMfSensitivityTitle = 5100;  // MF Sensitivity
inline constexpr int kTextMfSensitivityMessage = 5101;  // Choose how far the focus moves when you turn the focus ring…
inline constexpr int kTextMfSensitivitySlow = 5102;  // Slow
inline constexpr int kTextMfSensitivityNormal = 5103;  // Normal
inline constexpr int kTextMfSensitivityFast = 5104;  // Fast
inline constexpr int kTextMfSensitivitySlowDescription = 5105;  // Focus moves less per turn, for precise adjustment.
inline constexpr int kTextMfSensitivityNormalDescription = 5106;  // Standard response of the focus ring.
inline constexpr int kTextMfSensitivityFastDescription = 5107;  // Focus moves more per turn, for quick adjustment.
inline constexpr int kTextMfSensitivityWrite = 5108;  // Write
inline constexpr int kTextMfSensitivityReset = 5109;  // Reset
inline constexpr int kTextMfSensitivityBack = 5110;  // Back
inline constexpr int kTextMfSensitivityNote = 5111;  // Lens settings can only be written a limited number of times.

// The language.
inline constexpr int kTextLanguageName = 90000;  // English

}  // namespace cbx
