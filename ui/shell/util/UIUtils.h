#pragma once

#include "shell/prefs/FilePath.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

class CommandProcessorUI;

// Stateless helpers shared by the user-interface subsystems; texts the user
// sees are translated in the context "UtilsUI".
QString cloudDisplayName(int remoteType);
QString cloudTypeName(int remoteType);
// `now` defaults to the current time; times are whole seconds since 1970, 0 = none.
QString timeAgoText(quint32 time, qint64 now = -1);
QString shortTimeAgoText(quint32 time, qint64 now = -1);
QString longDateText(quint32 time);
QString monthYearText(quint32 time);
QString hostFromUrlText(const QString& url, bool withPort);
QString displayHostFromUrlText(const QString& url, bool withPort);
QString faviconImageUrl(const QString& domain);
QString iconImageUrl(const QVariantMap& icon, const QString& vaultUuid);
QString iconImageUrlForType(const QVariantMap& icon, const QString& vaultUuid);
bool isExistingFile(const QString& path);
bool renameFileIfExists(const QString& from, const QString& to);
bool removeFolderRecursively(const QString& path);
QString firstFileInFolder(const QString& folder);
QString fileDigestHex(const QString& path, QCryptographicHash::Algorithm algorithm);
QString crashDumpFolder();
QString generateUuid(const CommandProcessorUI& bridge);
QVariantList mapKeysOfList(const QVariantList& list);
QVariantMap languageTable();
QByteArray compressImageForAttachment(const QByteArray& bytes);
// Only web and mail addresses are handed to the desktop.
bool openExternalUrl(const QString& url);
void playLoginSound(bool success);
