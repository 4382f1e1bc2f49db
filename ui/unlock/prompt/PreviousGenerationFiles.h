#pragma once

#include <QString>

// What is left of the previous generation once its database has been converted.
namespace PreviousGenerationFiles {
// Deletes the side files beside the database; missing ones are skipped.
void removeCompanionFiles(const QString& databasePath);
// Keeps the database under the first free backup name; returns the name used,
// or an empty text when it stayed where it was.
QString backupDatabase(const QString& databasePath);
} // namespace PreviousGenerationFiles
