#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QSettings>

bool platformDefaultsToUniversalStyle() { return true; }

Preferences::Preferences(const QString& dataFolder, QObject* parent) : QObject(parent), rootDataLocation_(dataFolder)
{
    store_ = std::make_unique<QSettings>(QDir(rootDataLocation_).filePath("kelvra.conf"), QSettings::IniFormat);
}

Preferences::~Preferences() = default;

int Preferences::appTheme() const
{
    return store_->value("General/appTheme", platformDefaultsToUniversalStyle() ? 1 : 0).toInt();
}

bool Preferences::useDarkTheme() const { return store_->value("General/useDarkTheme", false).toBool(); }

bool Preferences::showInSystemTray() const { return store_->value("General/showInSystemTray", true).toBool(); }

bool Preferences::enableBrowserExtension() const
{
    return store_->value("Browser/enableBrowserExtension", true).toBool();
}

bool Preferences::enableBetaUpdates() const { return store_->value("Network/enableForBetaUpdates", false).toBool(); }

bool Preferences::updateCheckEnabled() const { return store_->value("ADVANCED_UPDATE_CHECK_ENABLED", true).toBool(); }

QString Preferences::selectedLanguage() const { return store_->value("SELECTED_LANGUAGE", "default").toString(); }

int Preferences::proxyType() const { return store_->value("Network/proxyType", 0).toInt(); }

QString Preferences::proxyServerAddress() const { return store_->value("Network/proxyServerAddress").toString(); }

QVariant Preferences::value(const QString& key, const QVariant& fallback) const { return store_->value(key, fallback); }

void Preferences::setValue(const QString& key, const QVariant& value)
{
    store_->setValue(key, value);
    store_->sync();
}

bool Preferences::storeBool(const char* key, bool value)
{
    if (store_->contains(key) && store_->value(key).toBool() == value)
        return false;
    store_->setValue(key, value);
    store_->sync();
    return true;
}

void Preferences::setUseDarkTheme(bool enabled)
{
    const bool before = useDarkTheme();
    storeBool("General/useDarkTheme", enabled);
    if (before != enabled)
        emit useDarkThemeChanged(enabled);
}

void Preferences::setEnableBetaUpdates(bool enabled)
{
    const bool before = enableBetaUpdates();
    storeBool("Network/enableForBetaUpdates", enabled);
    if (before != enabled)
        emit enableBetaUpdatesChanged(enabled);
}

void Preferences::setUpdateCheckEnabled(bool enabled)
{
    const bool before = updateCheckEnabled();
    storeBool("ADVANCED_UPDATE_CHECK_ENABLED", enabled);
    if (before != enabled)
        emit updateCheckEnabledChanged(enabled);
}
