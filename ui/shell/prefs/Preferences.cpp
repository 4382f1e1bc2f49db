#include "shell/prefs/Preferences.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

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

int Preferences::sortType() const { return store_->value("MAIN_LIST_SORTTYPE", 0).toInt(); }

int Preferences::helperSortType() const { return store_->value("HELPER_LIST_SORTTYPE", 5).toInt(); }

bool Preferences::isHelperSticky() const { return store_->value("MAKE_HELPER_STICKY", false).toBool(); }

namespace {

QString documentsFolder() { return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation); }

} // namespace

QString Preferences::lastOpenPath() const
{
    return store_->value("DIALOG_LAST_OPEN_LOCATION", documentsFolder()).toString();
}

QString Preferences::lastSavePath() const
{
    return store_->value("DIALOG_LAST_SAVE_LOCATION", documentsFolder()).toString();
}

QString Preferences::lastAttachmentPath() const
{
    return store_->value("LASTEST_ADDED_ATTACHMENT_PATH", "file://" + documentsFolder()).toString();
}

bool Preferences::storeText(const char* key, const QString& value, const QString& fallback)
{
    if (store_->value(key, fallback).toString() == value)
        return false;
    store_->setValue(key, value);
    store_->sync();
    return true;
}

void Preferences::setLastOpenPath(const QString& path)
{
    if (storeText("DIALOG_LAST_OPEN_LOCATION", path, documentsFolder()))
        emit lastOpenPathChanged(path);
}

void Preferences::setLastSavePath(const QString& path)
{
    if (storeText("DIALOG_LAST_SAVE_LOCATION", path, documentsFolder()))
        emit lastSavePathChanged(path);
}

void Preferences::setLastAttachmentPath(const QString& path)
{
    if (storeText("LASTEST_ADDED_ATTACHMENT_PATH", path, "file://" + documentsFolder()))
        emit lastAttachmentPathChanged(path);
}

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
