#pragma once

#include <QString>

class Preferences;

// The files of the local data folder that the core reads at start-up, written
// from the program's resources. Each path function writes its file first.
QString localDataLocation();
QString tempFolderPath();
void resetTempFolder();
QString diagnosticsLogPath();
// The catalogue resource of a language ("pt-BR"), else of its base language
// ("pt"), else the English one.
QString templatesResourceFor(const QString& language);
// templates.json of the interface language. Each of these copies its resource
// only when the local file does not already hold it, and returns the path
// whether or not the copy succeeded.
QString templatesPath(const QString& language);
QString loginTemplatesPath();
QString legacyIconMapPath();
QString auditDataFilePath();
void copyAssetArchive(Preferences& preferences);
