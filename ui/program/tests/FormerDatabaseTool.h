#pragma once

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <cstdio>

// Writes a former-generation database at the path with the core tests' fixture tool, from its
// description (kind, password, version, cards); false, with the tool's complaint on stderr,
// when it could not.
inline bool writeFormerDatabase(const QString& path, const QJsonObject& description)
{
    QProcess tool;
    tool.start(QStringLiteral(KELVRA_PYTHON), {QStringLiteral(KELVRA_LEGACY_DB_TOOL), path});
    if (!tool.waitForStarted(10000))
        return false;
    tool.write(QJsonDocument(description).toJson(QJsonDocument::Compact));
    tool.closeWriteChannel();
    if (!tool.waitForFinished(60000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        std::fprintf(stderr, "%s\n", tool.readAllStandardError().constData());
        return false;
    }
    return true;
}
