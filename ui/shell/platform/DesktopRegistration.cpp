/*
 * Makes the desktop open the program's URL schemes and card files with it. The program path is
 * first turned into an Exec argument, then the desktop entry and the MIME package are written, and
 * last the desktop's caches are rebuilt from them. The steps are chained with &&, so the first
 * failure stops the rest, and files already written stay in place.
 */
#include "shell/platform/DesktopRegistration.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace {

const char desktopFileName[] = "kelvra-portable.desktop";
const char cardMimeType[] = "application/x-kelvracard";

// QSaveFile writes to a temporary file and replaces the target only on commit, so a failed write
// leaves an earlier file whole. The folder is created first because QSaveFile does not do it.
bool writeFile(const QString& path, const QByteArray& content)
{
    QSaveFile file(path);
    return QDir().mkpath(QFileInfo(path).path()) && file.open(QIODevice::WriteOnly) && file.write(content) >= 0 &&
           file.commit();
}

// The desktop reads its caches, not the files: refresh them where the tool is installed.
bool refreshCache(const QString& tool, const QString& folder)
{
    const QString program = QStandardPaths::findExecutable(tool);
    // A missing tool counts as success, so registration also works on desktops without it.
    if (program.isEmpty())
        return true;
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, {folder});
    // The exit code means something only after a normal exit, so the exit status is tested first.
    // A tool still running after 30 seconds counts as failed.
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

} // namespace

QString execArgument(const QString& path)
{
    // A line break would end the Exec key and let the rest of the path be read as further lines of
    // the entry.
    if (path.contains('\n') || path.contains('\r') || path.isEmpty())
        return QString();
    QString quoted;
    for (const QChar c : path) {
        // Quoting of the Exec key first, then the escaping of a string value.
        if (c == '"' || c == '`' || c == '$')
            quoted += "\\\\";
        else if (c == '\\')
            quoted += "\\\\\\";
        // A single % would start a field code such as %u, so it is doubled. The path /opt/a$b 50%
        // comes out as "/opt/a\\$b 50%%", quotes included.
        if (c == '%')
            quoted += '%';
        quoted += c;
    }
    return '"' + quoted + '"';
}

bool registerDesktopHandlers(const QString& dataHome, const QString& programPath)
{
    const QString program = execArgument(programPath);
    if (program.isEmpty())
        return false;
    const QByteArray entry = "[Desktop Entry]\nType=Application\nName=Kelvra Portable\nExec=" + program.toUtf8() +
                             " %u\nTerminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/kelvra;"
                             "x-scheme-handler/kelvracard;x-scheme-handler/kelvrastart;"
                             "x-scheme-handler/kelvraauth;" +
                             QByteArray(cardMimeType) + ";\n";
    const QByteArray mime = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                            "  <mime-type type=\"" +
                            QByteArray(cardMimeType) +
                            "\">\n    <comment>Kelvra share card</comment>\n"
                            "    <glob pattern=\"*.kelvracard\"/>\n  </mime-type>\n</mime-info>\n";
    const QDir home(dataHome);
    // Both files must exist before the tools run, since the caches are built from them.
    return writeFile(home.filePath(QString("applications/") + desktopFileName), entry) &&
           writeFile(home.filePath("mime/packages/kelvra-portable.xml"), mime) &&
           refreshCache("update-mime-database", home.filePath("mime")) &&
           refreshCache("update-desktop-database", home.filePath("applications"));
}

bool isDesktopRegistrationRequest(int argc, char** argv)
{
    // The switch must be the sole argument; with a further one the program starts as usual.
    return argc == 2 && QByteArray(argv[1]) == "--register-desktop-handlers";
}

bool registerDesktopHandlersForUser(const QString& programPath)
{
    return registerDesktopHandlers(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation), programPath);
}
