#pragma once

#include <QString>
#include <QTemporaryDir>

// The fonts the screens are drawn with in these tests: the DejaVu files of the
// fonts-dejavu-core package and nothing else. A fontconfig file of the run's
// own names only that folder, so fonts that other packages install can neither
// take over "sans-serif" or "monospace" nor fill in missing glyphs, and the
// pictures come out the same on every machine.
class PackagedFonts {
public:
    // Before the application object exists: the run's fontconfig file takes effect.
    PackagedFonts();
    PackagedFonts(const PackagedFonts&) = delete;
    PackagedFonts& operator=(const PackagedFonts&) = delete;

    // With the application object: loads the files and makes DejaVu Sans at
    // 9 points the application's font. Empty, or what is missing.
    QString apply() const;

private:
    QTemporaryDir dir_;
};
