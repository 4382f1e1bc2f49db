#pragma once

#include <QString>
#include <QStringList>

// The import helper's command line for one source: "-ln" and the language,
// then the importer key and the file; the pre-formatted CSV and RoboForm
// sources pass their format name, the file, "-ty" and the card type.
// `selectedLanguage` "default" follows `systemLanguage` (such as pt-BR, given as pt).
QStringList importHelperArguments(const QString& shortName, const QString& filePath, const QString& selectedLanguage,
                                  const QString& systemLanguage);
