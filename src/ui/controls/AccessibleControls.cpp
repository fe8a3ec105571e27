/*
 * Gives the program's custom controls their accessible interfaces. A factory, registered with Qt
 * once, recognises each control type and wraps it in an AccessibleControl with a role, a name and,
 * where the control holds a number, callbacks that read its value and range from the live widget.
 * AnnounceValue sends a value-change event first to an optional process-wide listener, then to Qt.
 */
#include "ui/controls/AccessibleControls.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <functional>
#include <mutex>
#include <optional>

#include "ui/controls/CAFAdjustGrid.h"
#include "ui/controls/CFlmtSliderNeo.h"
#include "ui/controls/CListCtrlBase.h"
#include "ui/controls/CProgressBarBase.h"
#include "ui/controls/CSpinBase.h"
#include "ui/controls/CStaticBase.h"
#include "ui/controls/CTrackBarBase.h"

namespace cbx::ui {

namespace {

struct Range {
  int min = 0;
  int max = 0;
};

// A custom control's face: role, name and, for the number controls, value and range.
class AccessibleControl : public QAccessibleWidget, public QAccessibleValueInterface {
 public:
  using ValueOf = std::function<int()>;
  using RangeOf = std::function<Range()>;
  // Value and range are callbacks, so each query reads the widget's state at that moment, not at
  // creation; an empty value callback means the control offers no value interface at all.
  AccessibleControl(QWidget* widget, QAccessible::Role role, std::function<QString()> fallbackName,
                    ValueOf value = {}, RangeOf range = {})
      : QAccessibleWidget(widget, role), fallbackName_(std::move(fallbackName)), value_(std::move(value)),
        range_(std::move(range)) {}

  QString text(QAccessible::Text t) const override {
    if (t == QAccessible::Name) {
      const QString name = widget()->accessibleName();
      // An accessible name set on the widget wins; the fallback (a static control's text) is used
      // only when that name is empty and a fallback was given, else the empty name is returned.
      return name.isEmpty() && fallbackName_ ? fallbackName_() : name;
    }
    if (t == QAccessible::Value && value_) return QString::number(value_());
    return QAccessibleWidget::text(t);
  }
  void* interface_cast(QAccessible::InterfaceType type) override {
    // Only controls built with a value callback answer the value interface; the list and static
    // text get the plain widget interface.
    if (type == QAccessible::ValueInterface && value_) return static_cast<QAccessibleValueInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
  }
  QVariant currentValue() const override { return value_ ? QVariant(value_()) : QVariant(); }
  void setCurrentValue(const QVariant&) override {}  // changed through the screens only
  // The limiter and progress bar have no range callback, so their maximum and minimum are invalid
  // QVariants.
  QVariant maximumValue() const override { return range_ ? QVariant(range_().max) : QVariant(); }
  QVariant minimumValue() const override { return range_ ? QVariant(range_().min) : QVariant(); }
  QVariant minimumStepSize() const override { return 1; }

 private:
  std::function<QString()> fallbackName_;
  ValueOf value_;
  RangeOf range_;
};

// Types are tried in order and the first cast that succeeds decides the role; nullptr leaves the
// object to Qt's other factories and its default handling.
QAccessibleInterface* ControlFactory(const QString&, QObject* object) {
  if (auto* text = qobject_cast<CStaticBase*>(object)) {
    return new AccessibleControl(text, QAccessible::StaticText, [text] { return text->Text(); });
  }
  if (auto* spin = qobject_cast<CSpinBase*>(object)) {
    return new AccessibleControl(spin, QAccessible::SpinBox, {}, [spin] { return spin->Value(); },
                                 [spin] { return Range{spin->Minimum(), spin->Maximum()}; });
  }
  if (auto* track = qobject_cast<CTrackBarBase*>(object)) {
    return new AccessibleControl(track, QAccessible::Slider, {}, [track] { return track->Position(); },
                                 [track] { return Range{track->Minimum(), track->Maximum()}; });
  }
  if (auto* limiter = qobject_cast<CFlmtSliderNeo*>(object)) {
    // The limiter reports whichever handle the keys move, so its value changes when focus moves
    // between handles.
    return new AccessibleControl(limiter, QAccessible::Slider, {}, [limiter] { return limiter->KeyHandlePosition(); });
  }
  if (auto* progress = qobject_cast<CProgressBarBase*>(object)) {
    return new AccessibleControl(progress, QAccessible::ProgressBar, {}, [progress] { return progress->Position(); });
  }
  if (auto* list = qobject_cast<CListCtrlBase*>(object)) return new AccessibleControl(list, QAccessible::List, {});
  if (auto* grid = qobject_cast<CAFAdjustGrid*>(object)) {
    return new AccessibleControl(grid, QAccessible::Table, {}, [grid] { return grid->SelectedValue(); },
                                 [] { return Range{lens::kAfValueMin, lens::kAfValueMax}; });
  }
  return nullptr;
}

// Built on first use; it stays empty until SetValueAnnouncementListener stores one.
ValueAnnouncementListener& AnnouncementListener() {
  static ValueAnnouncementListener listener;
  return listener;
}

}  // namespace

void InstallAccessibleControls() {
  static std::once_flag once;
  // call_once makes further calls, from any thread, register nothing more.
  std::call_once(once, [] { QAccessible::installFactory(ControlFactory); });
}

void SetValueAnnouncementListener(ValueAnnouncementListener listener) { AnnouncementListener() = std::move(listener); }

void AnnounceValue(QObject* control, int value) {
  QAccessibleValueChangeEvent event(control, value);
  // The listener sees the event before Qt does.
  if (AnnouncementListener()) AnnouncementListener()(event);
  // Qt drops the event at once when no assistive technology listens.
  QAccessible::updateAccessibility(&event);
}

}  // namespace cbx::ui
