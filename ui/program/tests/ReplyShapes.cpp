#include "ReplyShapes.h"

#include "shell/bridge/CoreEntry.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>

const QString kEmptyInTheRealReply = QStringLiteral(": holds what the real reply leaves empty");

namespace {

QString describe(const QJsonValue& shape)
{
    if (shape.isObject())
        return "an object";
    if (shape.isArray())
        return "an array";
    const QString leaf = shape.toString();
    if (leaf == "protected")
        return "protected text";
    if (leaf == "text")
        return "plain text";
    return "a " + leaf;
}

QString join(const QString& path, const QString& key) { return path.isEmpty() ? key : path + "." + key; }

QStringList arrayDifferences(const QJsonArray& scripted, const QJsonArray& real, const QString& path)
{
    QStringList differences;
    if (real.isEmpty() && !scripted.isEmpty())
        return {(path.isEmpty() ? QStringLiteral("(reply)") : path) + kEmptyInTheRealReply};
    for (const QJsonValue& element : scripted) {
        QStringList best;
        bool first = true;
        for (const QJsonValue& candidate : real) {
            const QStringList found = shapeDifferences(element, candidate, path + "[]");
            if (first || found.size() < best.size())
                best = found;
            first = false;
            if (best.isEmpty())
                break;
        }
        for (const QString& difference : best)
            if (!differences.contains(difference))
                differences << difference;
    }
    return differences;
}

} // namespace

QStringList shapeDifferences(const QJsonValue& scripted, const QJsonValue& real, const QString& path)
{
    const QString where = path.isEmpty() ? QStringLiteral("(reply)") : path;
    if (scripted.isObject() && real.isObject()) {
        QStringList differences;
        const QJsonObject ours = scripted.toObject();
        const QJsonObject theirs = real.toObject();
        if (theirs.isEmpty() && !ours.isEmpty())
            return {where + kEmptyInTheRealReply};
        for (auto it = ours.begin(); it != ours.end(); ++it) {
            if (!theirs.contains(it.key()))
                differences << join(path, it.key()) + ": not in the real reply";
            else
                differences << shapeDifferences(it.value(), theirs.value(it.key()), join(path, it.key()));
        }
        return differences;
    }
    if (scripted.isArray() && real.isArray())
        return arrayDifferences(scripted.toArray(), real.toArray(), path);
    if (scripted == real)
        return {};
    // An empty text is either plain or protected.
    const QStringList texts{"text", "protected", "empty"};
    if (texts.contains(scripted.toString()) && texts.contains(real.toString()) &&
        (scripted.toString() == "empty" || real.toString() == "empty"))
        return {};
    return {QString("%1: %2 in the scripted reply, %3 in the real one").arg(where, describe(scripted), describe(real))};
}

ScriptedReplyLog::Unprotect protectedByTheCore(Shell::CoreEntry& core)
{
    return [&core](const std::string& text) -> std::unique_ptr<Kelvra::SecureString> {
        static const QRegularExpression blocks("^(?:[0-9a-f]{32})+$");
        const QString hex = QString::fromStdString(text);
        if (!blocks.match(hex).hasMatch())
            return nullptr;
        try {
            auto plain = core.decryptSecret(text);
            if (!plain)
                return nullptr;
            if (plain->empty())
                return hex.size() == 32 ? std::move(plain) : nullptr;
            const QByteArray bytes(plain->data(), static_cast<int>(plain->size()));
            return QString::fromUtf8(bytes).toUtf8() == bytes ? std::move(plain) : nullptr;
        } catch (...) {
            return nullptr;
        }
    };
}
