/*
 * Makes the tests draw text with two packaged font files. The constructor writes a private
 * fontconfig file into the object's temporary folder and points FONTCONFIG_FILE at it, which has
 * to happen before fontconfig first reads its settings. It reports nothing itself; apply(), called
 * later, finds a failed write by comparing the variable with the expected path, then loads both
 * files and sets the default font.
 */
#include "PackagedFonts.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QStringList>

namespace {

const char* const kFontFolder = "/usr/share/fonts/truetype/dejavu";
const char* const kSansFile = "DejaVuSans.ttf";
const char* const kSans = "DejaVu Sans";
const char* const kMonoFile = "DejaVuSansMono.ttf";
const char* const kMono = "DejaVu Sans Mono";

// Only the packaged folder; the generic names point into it, and the rendering
// settings are Debian's defaults written out, not read from /etc/fonts.
QByteArray configuration(const QString& cacheFolder)
{
    // The four values go in by one arg() call, which replaces all markers in a single pass, so a
    // "%" in a folder name is never taken for a marker.
    return QString(R"(<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>%1</dir>
  <cachedir>%2</cachedir>
  <alias binding="same"><family>sans-serif</family><prefer><family>%3</family></prefer></alias>
  <alias binding="same"><family>Sans Serif</family><prefer><family>%3</family></prefer></alias>
  <alias binding="same"><family>monospace</family><prefer><family>%4</family></prefer></alias>
  <match target="pattern">
    <edit name="antialias" mode="append"><bool>true</bool></edit>
    <edit name="hinting" mode="append"><bool>true</bool></edit>
    <edit name="hintstyle" mode="append"><const>hintslight</const></edit>
    <edit name="lcdfilter" mode="append"><const>lcddefault</const></edit>
  </match>
</fontconfig>
)")
        .arg(kFontFolder, cacheFolder, kSans, kMono)
        .toUtf8();
}

} // namespace

PackagedFonts::PackagedFonts()
{
    // The file closes at the end of the constructor, which puts the buffered text on disk before
    // anything reads it.
    QFile file(dir_.filePath("fonts.conf"));
    if (file.open(QIODevice::WriteOnly) && file.write(configuration(dir_.filePath("cache"))) > 0)
        qputenv("FONTCONFIG_FILE", file.fileName().toUtf8());
}

QString PackagedFonts::apply() const
{
    // A value inherited from the environment also differs from this path, so it is not mistaken
    // for success.
    if (qEnvironmentVariable("FONTCONFIG_FILE") != dir_.filePath("fonts.conf"))
        return "the run's fontconfig file could not be written in " + dir_.path();
    QStringList missing;
    for (const char* name : {kSansFile, kMonoFile}) {
        const QString path = QDir(kFontFolder).filePath(name);
        // A negative id means the file did not load; the loop goes on, so one message names both
        // files if both fail.
        if (QFontDatabase::addApplicationFont(path) < 0)
            missing << path;
    }
    if (!missing.isEmpty())
        return "cannot load " + missing.join(", ") + " (tools/setup installs fonts-dejavu-core)";
    QGuiApplication::setFont(QFont(kSans, 9));
    return QString();
}
