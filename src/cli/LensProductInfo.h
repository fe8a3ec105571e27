// Where the settings commands find the mounted lens's product information when the user
// names no file: the update check the session runs for the lens, or, when the server gives
// nothing usable, the lens's record in the lens history.
#pragma once

#include <optional>
#include <string>

#include "app/SessionUi.h"
#include "dock/DockDevice.h"
#include "update/AppState.h"
#include "update/LensUpdateInfo.h"

namespace cbx::cli {

struct LensProductInfo {
  update::CLensUpdateInfoData record;  // the identified lens with what its product information says
  std::string source;                  // where it came from, in a few plain words
};

// `identified` carries what the lens said of itself (serial number, product and mount code,
// version, format, category). The caller holds the device; `state` is a started run's (its
// configuration names the server, its lens history is loaded). Nothing when neither the
// server nor the history has usable information.
std::optional<LensProductInfo> ObtainLensProductInfo(AppState& state, dock::DockDevice& dock, SessionUi& ui,
                                                     const std::string& lensDatabase,
                                                     const update::CLensUpdateInfoData& identified,
                                                     bool throughConverter);

}  // namespace cbx::cli
