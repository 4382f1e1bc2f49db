/*
 * Builds the import helper's argument list as separate strings, so a path with spaces needs no
 * quoting.
 */
#include "tools/import/ImportArguments.h"

namespace {

const char* const kTypedFormats[] = {"generic-csv", "roboform"};

} // namespace

QStringList importHelperArguments(const QString& shortName, const QString& filePath, const QString& selectedLanguage,
                                  const QString& systemLanguage)
{
    const QString language = selectedLanguage == "default" ? systemLanguage.section('-', 0, 0) : selectedLanguage;
    QStringList arguments{"-ln", language};
    for (const char* format : kTypedFormats) {
        // For example, "roboform-login" becomes "roboform", the path, "-ty" and "login"; the text
        // after the last dash is the type.
        if (shortName.startsWith(QLatin1String(format))) {
            arguments << QLatin1String(format) << filePath << "-ty" << shortName.split('-').last();
            return arguments;
        }
    }
    arguments << shortName << filePath;
    return arguments;
}
