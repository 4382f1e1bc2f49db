/*
 * Sets up the device properties and changes them through one shared helper, assign, which each
 * setter calls with its field and change signal. The constructor writes the fields directly, so
 * the start values raise no signal.
 */
#include "shell/device/DeviceInfo.h"

#include <QTouchDevice>

namespace {

// Touch pads are listed as touch devices too, hence the test of the type.
bool hasTouchScreen()
{
    const auto devices = QTouchDevice::devices();
    return std::any_of(devices.begin(), devices.end(),
                       [](const QTouchDevice* d) { return d->type() == QTouchDevice::TouchScreen; });
}

// An equal value returns without a signal, which keeps bindings that write back from looping. The
// field is stored before the signal, so a slot that reads the property gets the new value.
template <typename T, typename Signal>
void assign(DeviceInfo* self, T& member, const T& value, Signal signal)
{
    if (member == value)
        return;
    member = value;
    emit(self->*signal)(value);
}

} // namespace

DeviceInfo::DeviceInfo(const QString& controlsStyle, QObject* parent)
    : QObject(parent), touchEnabled_(hasTouchScreen()), showNativeMenus_(controlsStyle == "Fusion")
{
}

void DeviceInfo::setMode(const QString& mode) { assign(this, mode_, mode, &DeviceInfo::modeChanged); }

void DeviceInfo::setTouchEnabled(bool touchEnabled)
{
    assign(this, touchEnabled_, touchEnabled, &DeviceInfo::touchEnabledChanged);
}

void DeviceInfo::setShowNativeMenus(bool showNativeMenus)
{
    assign(this, showNativeMenus_, showNativeMenus, &DeviceInfo::showNativeMenusChanged);
}

void DeviceInfo::setShowGlobalMenu(bool showGlobalMenu)
{
    assign(this, showGlobalMenu_, showGlobalMenu, &DeviceInfo::showGlobalMenuChanged);
}
