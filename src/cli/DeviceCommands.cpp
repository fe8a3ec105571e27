/*
 * Implements `identify`. The command opens a log, builds a dock device on the backend chosen by
 * --device, waits for it to open, and runs the session's identification. It then prints the result
 * as text or JSON. A RunBound closes the dock when --timeout runs out, so each later exchange
 * fails. That is why the code checks Expired after the wait and again after identification,
 * reporting the timeout in place of any other outcome. Reads that failed are listed on stderr
 * after the identification has been printed, and any of them makes the exit code 1.
 */
#include "cli/DeviceCommands.h"

#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "cli/CommandLog.h"
#include "cli/DeviceConnection.h"
#include "cli/HexText.h"
#include "dock/DeviceIdentity.h"
#include "cli/RunBound.h"
#include "dock/DockDevice.h"
#include "dock/IdentificationRules.h"
#include "session/Identification.h"
#include "session/SessionController.h"
#include "sim/BackendFactory.h"

namespace cbx::cli {

namespace {

struct IdentifyArgs {
  bool json = false;
  double waitSeconds = 3;
  double timeoutSeconds = kReadingTimeoutSeconds;
};

nlohmann::ordered_json ToJson(const session::SessionIdentity& id) {
  nlohmann::ordered_json out;
  out["deviceKind"] = dock::DeviceKindName(id.deviceKind);
  out["productId"] = Hex(id.productId, 4);
  out["dockRawVersion"] = id.dock.versionText;
  out["dockId"] = id.dock.mountText;
  // The same mount code gets a different key for a mount converter, so JSON readers must look for
  // either name.
  out[id.deviceKind == dock::DeviceKind::MountConverter ? "converterMountCode" : "dockMountCode"] = id.dock.mountCode;
  out["dockFormatMarker"] = id.dock.formatByte;
  out["dockCapability"] = id.dock.capability;
  // The key is always present; it is empty when the dock's version could not be read.
  out["dockDisplayVer"] = id.dockRead ? dock::DeviceVersionDisplay(id.dock.versionText, id.dock.formatByte) : "";
  out["status"] = id.status;
  // The attached device's fields appear only when a variant was found and its read reported no
  // error; otherwise they are left out.
  if (id.variant && id.attachedError == 0) {
    const auto& a = id.attached;
    out["serialNumber"] = a.serial;
    out["productCodeText"] = a.productCode;
    out["mountCode"] = a.mountCode;
    out["mountText"] = a.mountText;
    out["rawVersion"] = a.versionText;
    out["formatMarker"] = a.formatByte;
    out["throughConverter"] = session::ReadsThroughConverter(*id.variant);
  }
  return out;
}

void PrintText(const session::SessionIdentity& id) {
  std::cout << "Device:     " << dock::DeviceKindName(id.deviceKind) << " (" << Hex(id.productId, 4) << ")\n"
            << "Firmware:   " << id.dock.versionText << "\n"
            << "Mount:      " << id.dock.mountText << " (" << Hex(id.dock.mountCode) << ")\n"
            << "Capability: " << Hex(id.dock.capability) << "\n"
            << "Status:     " << Hex(id.status) << "\n";
  if (!id.variant || id.attachedError != 0) {
    std::cout << "Attached:   nothing\n";
    return;
  }
  const auto& a = id.attached;
  const bool throughConverter = session::ReadsThroughConverter(*id.variant);
  std::cout << "Attached:   product " << a.productCode << ", mount " << a.mountText << " (" << Hex(a.mountCode) << ")"
            << (throughConverter ? ", through a mount converter" : "") << "\n"
            << "Serial:     " << a.serial << "\n"
            << "Version:    " << a.versionText << "\n";
}

// What could not be read, once each; the identification is printed either way, as far as
// it went, the same as the device session has it.
int ReportFailures(const session::SessionIdentity& id) {
  int code = 0;
  // Each failed read prints its own line, but the exit code stays 1 however many there are.
  const auto fail = [&code](const char* what) {
    std::cerr << "calibrix-cli: cannot read " << what << "\n";
    code = 1;
  };
  if (!id.dockRead) fail(dock::IdentifyStepText(dock::IdentifyStep::kDeviceVersion));
  if (!id.statusRead) fail(dock::IdentifyStepText(dock::IdentifyStep::kStatus));
  if (id.attachedError != 0) fail(AttachedReadText(id.attachedError));
  return code;
}

int RunIdentify(const CliContext& context, const IdentifyArgs& args) {
  // Created first so the whole exchange, including the wait, lands between the run log's start and
  // end lines.
  const CommandLog log;
  dock::DockDevice dock(sim::MakeBackend(sim::SelectedBackendSpec(context.device)));
  // Reached: the exchange in progress fails at its next report.
  const RunBound bound(BoundOf(args.timeoutSeconds), [&dock] { dock.Close(); });
  const bool opened = WaitForDevice(dock, args.waitSeconds);
  // Checked before `opened`, so a timeout during the wait reports the timeout, not "no device".
  if (bound.Expired()) return bound.Report(std::cerr);
  if (!opened) return ReportNoDevice(dock, std::cerr);
  const session::SessionIdentity identity = session::IdentifyAsSession(dock);
  // Identification can end early because the bound closed the dock, so the expiry is tested before
  // anything is printed.
  if (bound.Expired()) return bound.Report(std::cerr);
  if (args.json) {
    std::cout << ToJson(identity).dump(2) << "\n";
  } else {
    PrintText(identity);
  }
  return ReportFailures(identity);
}

}  // namespace

void AddDeviceCommands(CLI::App& app, CliContext& context) {
  // Shared so the parsed options outlive this function, as the callback runs later during parsing.
  auto args = std::make_shared<IdentifyArgs>();
  auto* identify = app.add_subcommand("identify", "Find the USB device and identify it and what is mounted on it");
  identify->add_flag("--json", args->json, "Print JSON");
  identify->add_option("--wait", args->waitSeconds, "Seconds to wait for a device (default 3)")
      ->check(CLI::NonNegativeNumber);
  identify->add_option("--timeout", args->timeoutSeconds, "Seconds the whole command may take")
      ->capture_default_str()
      ->check(CLI::PositiveNumber);
  // Captures the context by reference, so it must outlive the app's parse.
  identify->callback([args, &context] { context.exitCode = RunIdentify(context, *args); });
}

}  // namespace cbx::cli
