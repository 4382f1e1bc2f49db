/*
 * Declares an object whose properties describe the device to the user interface. Four of them can
 * be written: their setters are slots, and a change is announced by the matching signal. The
 * others are constants of this platform, answered by fixed return values.
 */
#pragma once

#include <QObject>

// What kind of device the screens run on ("cDeviceInfo").
class DeviceInfo : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool touchEnabled READ touchEnabled WRITE setTouchEnabled NOTIFY touchEnabledChanged)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(bool showNativeMenus READ showNativeMenus WRITE setShowNativeMenus NOTIFY showNativeMenusChanged)
    Q_PROPERTY(bool showGlobalMenu READ showGlobalMenu WRITE setShowGlobalMenu NOTIFY showGlobalMenuChanged)
    Q_PROPERTY(bool desktop READ desktop CONSTANT)
    Q_PROPERTY(bool isScreenSaverNotificationAvailable READ isScreenSaverNotificationAvailable CONSTANT)
    Q_PROPERTY(bool isFastUserNotificationAvailable READ isFastUserNotificationAvailable CONSTANT)
    Q_PROPERTY(bool isSystemLockNotificationAvailable READ isSystemLockNotificationAvailable CONSTANT)
public:
    // `controlsStyle` is the Quick Controls style in use ("Fusion" or "Universal").
    explicit DeviceInfo(const QString& controlsStyle, QObject* parent = nullptr);

    QString mode() const { return mode_; }
    bool touchEnabled() const { return touchEnabled_; }
    bool showNativeMenus() const { return showNativeMenus_; }
    bool showGlobalMenu() const { return showGlobalMenu_; }
    // These four are declared CONSTANT, so bindings read them once. If one is ever to change at
    // run time, it needs a NOTIFY signal.
    bool desktop() const { return true; }
    bool isScreenSaverNotificationAvailable() const { return false; }
    bool isFastUserNotificationAvailable() const { return true; }
    bool isSystemLockNotificationAvailable() const { return true; }

signals:
    // Emitted after the field has changed, and not when a setter receives the value already held.
    void modeChanged(const QString& mode);
    void touchEnabledChanged(bool touchEnabled);
    void showNativeMenusChanged(bool showNativeMenus);
    void showGlobalMenuChanged(bool showGlobalMenu);

public slots:
    void setMode(const QString& mode);
    void setTouchEnabled(bool touchEnabled);
    void setShowNativeMenus(bool showNativeMenus);
    void setShowGlobalMenu(bool showGlobalMenu);

private:
    QString mode_ = QStringLiteral("desktop");
    // This default and the next are replaced by the constructor, from the touch devices present at
    // that moment and from the controls style; a screen attached later does not alter the value by
    // itself.
    bool touchEnabled_ = false;
    bool showNativeMenus_ = false;
    // Stays false until setShowGlobalMenu is called, as the constructor does not derive it.
    bool showGlobalMenu_ = false;
};
