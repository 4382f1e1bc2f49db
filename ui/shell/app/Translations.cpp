/*
 * Picks the application's and Qt's catalogue names for a language and installs those that load.
 * The choice sees the translation folder only through the exists callback, so it can run without
 * the real resources.
 */
#include "shell/app/Translations.h"

#include "shell/device/DesktopUtils.h"

#include <QCoreApplication>
#include <QFile>
#include <QTranslator>

namespace {

const char* const kFolder = ":/translation";

TranslationFiles namesFor(const QString& language)
{
    return {QString("Kelvra_%1.qm").arg(language), QString("qt_%1.qm").arg(language)};
}

} // namespace

TranslationFiles chooseTranslationFiles(const QString& selectedLanguage, const QString& systemLanguage,
                                        const std::function<bool(const QString&)>& exists)
{
    // A language picked by hand is taken unchecked; a missing catalogue then fails to load and its
    // translator is deleted.
    if (selectedLanguage != "default")
        return namesFor(selectedLanguage);
    TranslationFiles files = namesFor(systemLanguage);
    if (exists(files.application))
        return files;
    QString base;
    // "de-AT" and "de_AT" both give "de"; a name with neither mark has no base, so its names go
    // back although the application's is absent.
    if (systemLanguage.contains('-'))
        base = systemLanguage.section('-', 0, 0);
    else if (systemLanguage.contains('_'))
        base = systemLanguage.section('_', 0, 0);
    else
        return files;
    files = namesFor(base);
    if (!exists(files.application))
        files.application.clear();
    if (!exists(files.qt))
        files.qt.clear();
    return files;
}

void installTranslations(const QString& selectedLanguage)
{
    const TranslationFiles files =
        chooseTranslationFiles(selectedLanguage, systemUiLanguage(),
                               [](const QString& name) { return QFile::exists(QString("%1/%2").arg(kFolder, name)); });
    // Qt asks the translator installed last first, so the qt catalogue is searched before the
    // application's.
    for (const QString& name : {files.application, files.qt}) {
        if (name.isEmpty())
            continue;
        // Installed translators live as long as the application.
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(name, kFolder))
            QCoreApplication::installTranslator(translator);
        else
            delete translator;
    }
}
