// The program's own controls as assistive technology sees them: each custom-drawn control
// gets a role, a name (its accessible name, else its text) and, where it holds a number, a
// value that is announced when it changes.
#pragma once

#include <functional>

class QObject;
class QAccessibleValueChangeEvent;

namespace cbx::ui {

// Registers the controls' accessible interfaces; once per process, before the first window.
void InstallAccessibleControls();
// Tells assistive technology that a control's value is now `value`.
void AnnounceValue(QObject* control, int value);
// Hears every announcement as well (tests: the platforms without an accessibility bridge,
// such as the offscreen one, drop the events).
using ValueAnnouncementListener = std::function<void(QAccessibleValueChangeEvent&)>;
void SetValueAnnouncementListener(ValueAnnouncementListener listener);

}  // namespace cbx::ui
