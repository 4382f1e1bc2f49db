/*
 * Compares two trees of shapes, whose leaves are words for a kind of value, and tells each
 * departure as a line of text that begins with its path. shapeDifferences walks objects itself and
 * hands arrays to arrayDifferences, which calls it back for pairs of elements. The endings defined
 * here are also matched by NotYetInTheScripts, so both must use the same constants.
 * protectedByTheCore stands beside this comparison and supplies the test of whether a text is a
 * protected one.
 */
#include "ReplyShapes.h"

#include "shell/bridge/CoreEntry.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

const QString kEmptyInTheRealReply = QStringLiteral(": holds what the real reply leaves empty");
const QString kNotInTheRealReply = QStringLiteral(": not in the real reply");
const QString kNotInTheScriptedReply = QStringLiteral(": not in the scripted reply");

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

// The kinds of leaf that the elements of an array hold at each path below them.
void collectLeafKinds(const QJsonValue& shape, const QString& path, QHash<QString, QSet<QString>>& kinds)
{
    if (shape.isObject()) {
        const QJsonObject object = shape.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            collectLeafKinds(it.value(), join(path, it.key()), kinds);
    } else if (shape.isArray()) {
        // All elements share one path, so the kinds in [{a: text}, {a: empty}] merge under "[].a"
        // as text and empty. An empty array or object adds no entry.
        for (const QJsonValue& element : shape.toArray())
            collectLeafKinds(element, path + "[]", kinds);
    } else {
        kinds[path] << shape.toString();
    }
}

// An element's plain text where the real elements hold only protected (or empty) texts: the
// element best matched may be one whose text is empty, as a deleted field's is, which would
// let a scripted secret in the clear pass.
QStringList plainWhereTheRealIsProtected(const QJsonValue& element, const QHash<QString, QSet<QString>>& real,
                                         const QString& path)
{
    QHash<QString, QSet<QString>> ours;
    collectLeafKinds(element, QString(), ours);
    QStringList differences;
    for (auto it = ours.begin(); it != ours.end(); ++it) {
        // A path that the real elements lack gives an empty set and is passed over here;
        // shapeDifferences reports it as a missing key. Plain text is reported against {protected,
        // empty}, but not against {protected, text}.
        const QSet<QString> theirs = real.value(it.key());
        if (it.value().contains("text") && theirs.contains("protected") && !theirs.contains("text"))
            differences << QString("%1: %2 in the scripted reply, %3 in the real one")
                               .arg(it.key().isEmpty() ? path + "[]" : join(path + "[]", it.key()), describe("text"),
                                    describe("protected"));
    }
    return differences;
}

QStringList arrayDifferences(const QJsonArray& scripted, const QJsonArray& real, const QString& path)
{
    QStringList differences;
    // With no real element to match, best would stay empty below and the scripted elements would
    // pass unnoticed. An empty scripted array against a filled real one gives no difference.
    if (real.isEmpty() && !scripted.isEmpty())
        return {(path.isEmpty() ? QStringLiteral("(reply)") : path) + kEmptyInTheRealReply};
    QHash<QString, QSet<QString>> realKinds;
    // Collected from an empty path, as the scripted element's kinds are, so that the keys of both
    // hashes agree.
    for (const QJsonValue& candidate : real)
        collectLeafKinds(candidate, QString(), realKinds);
    for (const QJsonValue& element : scripted) {
        // Paths carry "[]" without an index, so several elements can give the same text; it is
        // kept once.
        for (const QString& difference : plainWhereTheRealIsProtected(element, realKinds, path))
            if (!differences.contains(difference))
                differences << difference;
        QStringList best;
        bool first = true;
        for (const QJsonValue& candidate : real) {
            const QStringList found = shapeDifferences(element, candidate, path + "[]");
            // The candidate with the fewest differences wins, and the earlier one on a tie: counts
            // of 3, 1 and 1 choose the second. Without first, the initially empty best could never
            // be replaced.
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
        // Returning here gives one difference for the whole object instead of one for each
        // scripted key. The reverse case goes on to the loops, where each real key is reported as
        // not in the scripted reply.
        if (theirs.isEmpty() && !ours.isEmpty())
            return {where + kEmptyInTheRealReply};
        for (auto it = ours.begin(); it != ours.end(); ++it) {
            if (!theirs.contains(it.key()))
                differences << join(path, it.key()) + kNotInTheRealReply;
            else
                differences << shapeDifferences(it.value(), theirs.value(it.key()), join(path, it.key()));
        }
        for (auto it = theirs.begin(); it != theirs.end(); ++it)
            if (!ours.contains(it.key()))
                differences << join(path, it.key()) + kNotInTheScriptedReply;
        return differences;
    }
    if (scripted.isArray() && real.isArray())
        return arrayDifferences(scripted.toArray(), real.toArray(), path);
    // Reached by two leaves or by values of different types. An object or array gives an empty
    // toString, which is not among the texts below, so a mixed pair ends in the final message.
    if (scripted == real)
        return {};
    // An empty text is either plain or protected.
    const QStringList texts{"text", "protected", "empty"};
    // "empty" against "text" or "protected" passes on either side, while "text" against
    // "protected" is still a difference.
    if (texts.contains(scripted.toString()) && texts.contains(real.toString()) &&
        (scripted.toString() == "empty" || real.toString() == "empty"))
        return {};
    return {QString("%1: %2 in the scripted reply, %3 in the real one").arg(where, describe(scripted), describe(real))};
}

ScriptedReplyLog::Unprotect protectedByTheCore(Shell::CoreEntry& core)
{
    // The returned function holds the core by reference, so the core must outlive it.
    return [&core](const std::string& text) -> std::unique_ptr<Kelvra::SecureString> {
        // A block is 32 lower-case hex digits, that is 16 bytes: 64 digits pass, 40 do not, nor
        // does an empty text.
        static const QRegularExpression blocks("^(?:[0-9a-f]{32})+$");
        const QString hex = QString::fromStdString(text);
        if (!blocks.match(hex).hasMatch())
            return nullptr;
        try {
            auto plain = core.decryptSecret(text);
            if (!plain)
                return nullptr;
            // An empty result from 64 digits or more counts as not protected.
            if (plain->empty())
                return hex.size() == 32 ? std::move(plain) : nullptr;
            const QByteArray bytes(plain->data(), static_cast<int>(plain->size()));
            // Bytes that are not valid UTF-8 become replacement characters when decoded, so they
            // differ after the round trip and the text is refused.
            return QString::fromUtf8(bytes).toUtf8() == bytes ? std::move(plain) : nullptr;
        } catch (...) {
            // A decryption that throws is read as a text that is not protected, so the comparison
            // can go on.
            return nullptr;
        }
    };
}
