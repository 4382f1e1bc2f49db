#pragma once
// The X clipboard as the program under test sees it, through xclip: a window test's own
// clipboard would belong to its own process.
#include <QProcess>
#include <QString>

namespace XClipboard {

inline bool set(const QString& text)
{
    QProcess xclip;
    xclip.start("xclip", {"-i", "-selection", "clipboard"});
    if (!xclip.waitForStarted(5000))
        return false;
    xclip.write(text.toUtf8());
    xclip.closeWriteChannel();
    return xclip.waitForFinished(5000) && xclip.exitCode() == 0;
}

inline QString text()
{
    QProcess xclip;
    xclip.start("xclip", {"-o", "-selection", "clipboard"});
    xclip.waitForFinished(5000);
    return QString::fromUtf8(xclip.readAllStandardOutput());
}

} // namespace XClipboard
