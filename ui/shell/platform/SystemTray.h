#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QSystemTrayIcon>

#include <memory>
#include <optional>

class Preferences;
class QTimer;

// The program's notification-area icon: a single click reports the icon's
// place (after 100 ms, so that a double click is not also a single one), a
// double click asks for the main program.
class SystemTray : public QObject {
    Q_OBJECT
public:
    explicit SystemTray(Preferences* preferences, QObject* parent = nullptr);
    ~SystemTray() override;

    // Whether a window hidden to the tray can be brought back: the desktop shows
    // tray icons and one of ours is showing. Where not, a window that would hide
    // to the tray stays reachable (minimised) instead.
    static bool isAvailable();
    // Fixes whether the desktop shows tray icons, for tests; nullopt asks the desktop again.
    static void setAvailabilityForTesting(std::optional<bool> available);
    // The tray image that suits a light or dark panel.
    static QString trayImageFor(bool lightPanel);

    QSystemTrayIcon* icon() const { return icon_.get(); }

signals:
    void activated(const QPoint& point);
    void showKelvra(bool visible);
    void quit();

public slots:
    void setVisible(bool visiblity);
    void iconActivated(QSystemTrayIcon::ActivationReason reason);
    void enableDarkIcon(bool enable);
    void onTimeout();
    void setWinStoreIcon(QIcon& icon);

private:
    QPoint iconPoint() const;

    std::unique_ptr<QSystemTrayIcon> icon_;
    QTimer* pending_ = nullptr;
    bool shown_ = false;
};

// Whether closing or hiding a window leaves it in the tray: the preference is
// on and our tray icon is showing.
bool hidesToTray(const Preferences* preferences);
