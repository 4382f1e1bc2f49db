#pragma once

#include <QString>

class Preferences;

// The files of the local data folder that the core reads at start-up, written
// from the program's resources. Each path function writes its file first.
QString localDataLocation();
QString tempFolderPath();
void resetTempFolder();
QString diagnosticsLogPath();
// templates.json of the interface language, English when there is none for it.
QString templatesFilePath(const QString& language);
QString loginTemplatesFilePath();
QString legacyIconsFilePath();
QString auditDataFilePath();
void copyAssetsArchive(Preferences& preferences);
