// What the loading and the saving of the history files share inside the records library:
// the numbers of their error reports and which lenses store no FC picture.
#pragma once

#include "app/ReportFunctions.h"

namespace cbx::records {

inline constexpr int kErrCreateFolder = 9;
inline constexpr int kErrOpenHistory = 12;
inline constexpr int kErrLoadLensImage = 13;
inline constexpr int kErrLoadFcImage = 14;
inline constexpr int kErrLoadFlImage = 15;
inline constexpr int kErrOpenFile = 16;
inline constexpr int kErrWriteFile = 17;
inline constexpr int kErrSaveLensImage = 18;
inline constexpr int kErrSaveFcImage = 19;
inline constexpr int kErrSaveFlImage = 20;
inline constexpr int kErrOverwrite = 21;
inline constexpr int kErrDeleteTemp = 22;
inline constexpr int kErrSizeDiffers = 23;
inline constexpr int kErrOutOfRange = 38;
inline constexpr int kErrDamagedKept = 41;


}  // namespace cbx::records
