#pragma once

#include <QString>

#include <functional>

struct TranslationFiles {
    QString application; // "Kelvra_<language>.qm", empty when there is none to load
    QString qt;          // "qt_<language>.qm"
};

// The catalogue names for the selected language ("default" = the system's first
// UI language, falling back to its base language). `exists` answers for a name
// in the translation folder.
TranslationFiles chooseTranslationFiles(const QString& selectedLanguage, const QString& systemUiLanguage,
                                        const std::function<bool(const QString&)>& exists);
// Loads and installs the chosen catalogues from ":/translation".
void installTranslations(const QString& selectedLanguage);
