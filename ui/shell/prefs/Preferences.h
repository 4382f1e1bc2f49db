#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

#include <memory>

class QSettings;

// The application preferences in "kelvra.conf" of the current data folder: the
// keys the start-up reads. The settings screens add the rest of the file's keys.
class Preferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(int appTheme READ appTheme CONSTANT)
    Q_PROPERTY(bool useDarkTheme READ useDarkTheme WRITE setUseDarkTheme NOTIFY useDarkThemeChanged)
    Q_PROPERTY(bool enableBetaUpdates READ enableBetaUpdates WRITE setEnableBetaUpdates NOTIFY enableBetaUpdatesChanged)
    Q_PROPERTY(
        bool updateCheckEnabled READ updateCheckEnabled WRITE setUpdateCheckEnabled NOTIFY updateCheckEnabledChanged)
public:
    // `dataFolder` (the current data folder) holds kelvra.conf.
    Preferences(const QString& dataFolder, QObject* parent = nullptr);
    ~Preferences() override;

    int appTheme() const;
    bool useDarkTheme() const;
    bool showInSystemTray() const;
    bool enableBrowserExtension() const;
    bool enableBetaUpdates() const;
    bool updateCheckEnabled() const;
    QString rootDataLocation() const { return rootDataLocation_; }
    QString selectedLanguage() const;
    int proxyType() const;
    QString proxyServerAddress() const;
    // The item lists' orders (KelvraEnum::SortType) and the assistant's stickiness.
    int sortType() const;
    int helperSortType() const;
    bool isHelperSticky() const;
    // The folders the file dialogs open in.
    QString lastOpenPath() const;
    QString lastSavePath() const;
    QString lastAttachmentPath() const;

    // The file's value of a key, for the keys without a property yet.
    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    void setValue(const QString& key, const QVariant& value);

public slots:
    void setUseDarkTheme(bool enabled);
    void setEnableBetaUpdates(bool enabled);
    void setUpdateCheckEnabled(bool enabled);
    void setLastOpenPath(const QString& path);
    void setLastSavePath(const QString& path);
    void setLastAttachmentPath(const QString& path);

signals:
    void useDarkThemeChanged(bool enabled);
    void enableBetaUpdatesChanged(bool enabled);
    void updateCheckEnabledChanged(bool enabled);
    void lastOpenPathChanged(const QString& path);
    void lastSavePathChanged(const QString& path);
    void lastAttachmentPathChanged(const QString& path);
    void enableGrayTrayIconChanged(bool enable);

private:
    bool storeBool(const char* key, bool value);
    bool storeText(const char* key, const QString& value, const QString& fallback);

    QString rootDataLocation_;
    std::unique_ptr<QSettings> store_;
};

// Where the platform's own theme default applies: this edition follows the
// Windows 10 branch on every platform.
bool platformDefaultsToUniversalStyle();
