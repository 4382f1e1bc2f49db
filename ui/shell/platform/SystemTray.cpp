/*
 * Shows the notification-area icon and turns its raw activations into activated and showKelvra. A
 * single click is held back by a one-shot timer that a double click can stop, so pending_ links
 * iconActivated with onTimeout. A process-wide count of shown icons, kept by setVisible, feeds
 * isAvailable and through it hidesToTray, which tells whether a window may vanish into the tray.
 */
#include "shell/platform/SystemTray.h"

#include "shell/device/Branding.h"
#include "shell/prefs/Preferences.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTimer>

namespace {

std::optional<bool>& availabilityOverride()
{
    static std::optional<bool> available;
    return available;
}

// The program's icons that are showing now.
int& shownIcons()
{
    static int count = 0;
    return count;
}

} // namespace

SystemTray::SystemTray(Preferences* preferences, QObject* parent) : QObject(parent)
{
    if (preferences)
        connect(preferences, &Preferences::enableGrayTrayIconChanged, this, &SystemTray::enableDarkIcon);
    icon_ = std::make_unique<QSystemTrayIcon>(QIcon(Branding::resourcePath("windows/App_Portable.ico")));
    connect(icon_.get(), &QSystemTrayIcon::activated, this, &SystemTray::iconActivated);
}

// Hiding through setVisible also takes this icon out of the shared count, which could otherwise
// keep isAvailable true after the icon is gone.
SystemTray::~SystemTray() { setVisible(false); }

bool SystemTray::isAvailable()
{
    // The override replaces only the desktop's answer: with no icon of ours showing, the result is
    // false even when a test has set it to true.
    return shownIcons() > 0 && availabilityOverride().value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void SystemTray::setAvailabilityForTesting(std::optional<bool> available) { availabilityOverride() = available; }

QString SystemTray::trayImageFor(bool lightPanel)
{
    return Branding::resourcePath(lightPanel ? "windows/systemtray_dark.ico" : "windows/systemtray_light.ico");
}

void SystemTray::setVisible(bool visiblity)
{
    // Only a real change moves the count, so showing twice adds 1, not 2, and one hide brings it
    // back.
    if (visiblity != shown_)
        shownIcons() += visiblity ? 1 : -1;
    shown_ = visiblity;
    icon_->setVisible(visiblity);
}

QPoint SystemTray::iconPoint() const
{
    const QRect geometry = icon_->geometry();
    return {geometry.left(), geometry.bottom()};
}

void SystemTray::iconActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (reason) {
    case QSystemTrayIcon::Context:
        emit activated(iconPoint());
        break;
    case QSystemTrayIcon::Trigger:
        // An earlier pending click is not cancelled: each click reports once.
        pending_ = new QTimer(this);
        pending_->setSingleShot(true);
        connect(pending_, &QTimer::timeout, this, &SystemTray::onTimeout);
        pending_->start(100);
        break;
    case QSystemTrayIcon::DoubleClick:
        if (pending_) {
            pending_->stop();
            pending_->deleteLater();
            pending_ = nullptr;
        }
        emit showKelvra(true);
        break;
    default:
        break;
    }
}

// The panel's colours follow the desktop's theme, so the icon never changes with this.
void SystemTray::enableDarkIcon(bool) {}

void SystemTray::onTimeout()
{
    auto* timer = qobject_cast<QTimer*>(sender());
    if (timer) {
        timer->stop();
        timer->deleteLater();
    }
    // pending_ may already belong to a newer click, whose timer a later double click must still
    // find.
    if (timer == pending_)
        pending_ = nullptr;
    emit activated(iconPoint());
}

void SystemTray::setWinStoreIcon(QIcon& icon)
{
    // The desktop's palette stands for the panel's theme: a light window colour, a light panel.
    const bool lightPanel = QGuiApplication::palette().color(QPalette::Window).lightness() > 127;
    icon.addFile(trayImageFor(lightPanel), QSize(), QIcon::Normal, QIcon::Off);
}

bool hidesToTray(const Preferences* preferences)
{
    return preferences && preferences->showInSystemTray() && SystemTray::isAvailable();
}
