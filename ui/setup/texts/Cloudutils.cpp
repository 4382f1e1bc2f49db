/*
 * Turns numeric error codes from the cloud layer into translated sentences for the user. The sync
 * path reduces a code to its last three digits, looks them up in a table of small functions, and
 * lets the function found pick a text for the remote type. When the table or that function gives
 * nothing, a generic sentence with the full code is used instead. The two connection paths, for
 * WebDAV and Nextcloud, use plain switches over the same three digits. The table holds
 * untranslated source texts and is built once, while translation happens on each call.
 */
#include "setup/texts/Cloudutils.h"

#include "setup/services/VaultNames.h"

#include "shell/util/UIUtils.h"

#include <QCoreApplication>

#include <cstdlib>
#include <functional>
#include <map>

namespace {

QString tr(const char* text) { return QCoreApplication::translate("Cloudutils", text); }

// The last three digits, with the code's sign (truncating division).
int detailOf(int code) { return code % 1000; }

// Both type numbers stand for OneDrive, so the storage-full and sign-in texts have to accept
// either of them.
bool isOneDrive(int type) { return type == 5 || type == 12; }

const char* const kInternet =
    QT_TRANSLATE_NOOP("Cloudutils", "Please check your internet connection or try again later.");
const char* const kUntrustedWebDav = QT_TRANSLATE_NOOP(
    "Cloudutils", "The specified webdav server is using a security certificate that is not trusted by "
                  "operating system of your device. This may be caused by a misconfiguration or an "
                  "attacker intercepting your connection.");
const char* const kWebDavCredentials =
    QT_TRANSLATE_NOOP("Cloudutils", "Could not connect to specified WebDAV folder. Check your username and password.");

// A sync text by key; null when the key's condition on the remote type fails.
using SyncText = std::function<const char*(int remoteType)>;

// Keeps only the pointer, so the text must outlive the table; string literals do.
SyncText fixed(const char* text)
{
    return [text](int) { return text; };
}

// A failed condition yields null rather than an empty text, which is what makes syncErrorText fall
// back to the generic sentence.
SyncText when(std::function<bool(int)> condition, const char* text)
{
    return [condition, text](int type) { return condition(type) ? text : nullptr; };
}

const std::map<int, SyncText>& syncTexts()
{
    // Each key is the negated three-digit detail of a code. Several keys may share one text, as
    // the connection failures do.
    static const std::map<int, SyncText> table = {
        {-991, fixed(QT_TRANSLATE_NOOP("Cloudutils", "Conflict in syncing data with %1."))},
        {-989, fixed(QT_TRANSLATE_NOOP("Cloudutils", "Password of data on %1 is required."))},
        {-985, fixed(QT_TRANSLATE_NOOP("Cloudutils", "No data found on %1."))},
        {-984,
         [](int type) {
             // This key has a text for any remote type: type 8 is told about a folder, the others
             // about an account.
             return type == 8 ? QT_TRANSLATE_NOOP("Cloudutils",
                                                  "No two vaults can be connected to same folder for syncing data.")
                              : QT_TRANSLATE_NOOP("Cloudutils",
                                                  "No two vaults can be connected to same account for syncing data.");
         }},
        {-983, fixed(kInternet)},
        {-28, fixed(kInternet)},
        {-7, fixed(kInternet)},
        {-6, fixed(kInternet)},
        {-5, fixed(kInternet)},
        {-982, fixed(kUntrustedWebDav)},
        {-981, fixed(kWebDavCredentials)},
        {-979, fixed(QT_TRANSLATE_NOOP("Cloudutils", "The specified webdav server is misconfigured."))},
        {-977, fixed(QT_TRANSLATE_NOOP("Cloudutils", "Destination folder for sync is unreachable."))},
        {-971,
         [](int type) -> const char* {
             // The explicit return type is needed because the branches return both literals and
             // nullptr. A full-storage code for type 3, for example, matches neither branch and
             // ends in the generic sentence.
             if (type == 2)
                 return QT_TRANSLATE_NOOP(
                     "Cloudutils", "Your Dropbox Storage is full. Please free up some space and then try again.");
             if (type == 4)
                 return QT_TRANSLATE_NOOP(
                     "Cloudutils", "Your Google Drive Storage is full. Please free up some space and then try again.");
             return nullptr;
         }},
        {-507, when(isOneDrive, QT_TRANSLATE_NOOP("Cloudutils", "Your OneDrive Storage is full. Please free up some "
                                                                "space and then try again."))},
        {-421, fixed(QT_TRANSLATE_NOOP("Cloudutils",
                                       "Please log in again with your Apple ID to continue syncing with Kelvra."))},
        {-413, when([](int type) { return type == 3; },
                    QT_TRANSLATE_NOOP("Cloudutils",
                                      "Your iCloud Storage is full. Please free up some space and then try again."))},
        {-401,
         [](int type) -> const char* {
             if (isOneDrive(type))
                 return QT_TRANSLATE_NOOP("Cloudutils",
                                          "Please log in again with your OneDrive ID to continue syncing with Kelvra.");
             if (type == 9)
                 return QT_TRANSLATE_NOOP(
                     "Cloudutils", "Please log in again with your WebDAV credentials to continue syncing with Kelvra.");
             return nullptr;
         }},
    };
    return table;
}

} // namespace

// Without a uuid the text comes back unchanged. With a uuid but no known name, the line is still
// added with an empty name unless onlyWithName is set.
QString Cloudutils::withConnectedVault(const QString& text, const QString& vaultUuid, bool onlyWithName)
{
    if (vaultUuid.isEmpty())
        return text;
    const QString name = vaultNameForUuid(vaultUuid);
    if (onlyWithName && name.isEmpty())
        return text;
    return text + "\n\n" + tr("Connected Vault: %1").arg(name);
}

QString Cloudutils::syncErrorText(int code, int remoteType, const QString& vaultUuid)
{
    // The table keys are negative, so the detail is negated: code 203984 gives detail 984 and key
    // -984. A detail of 0 gives key 0, which has no entry.
    const int key = -detailOf(code);
    const auto found = syncTexts().find(key);
    const char* text = found == syncTexts().end() ? nullptr : found->second(remoteType);
    // Reached both for an unknown key and for a known key whose condition rejects the remote type.
    // The full code is shown here, not just the detail, so a report keeps all its digits.
    if (!text)
        return tr("Something went wrong while syncing with %1. Error code: %2")
            .arg(cloudDisplayName(remoteType))
            .arg(code);
    QString sentence = tr(text);
    // Only some texts name the cloud, and QString::arg logs a warning when there is no placeholder
    // to fill.
    if (sentence.contains("%1"))
        sentence = sentence.arg(cloudDisplayName(remoteType));
    // The folder or account conflict is the one case that involves a second vault, so only here is
    // vaultUuid used.
    if (key == -984)
        sentence = withConnectedVault(sentence, vaultUuid);
    return sentence;
}

QString Cloudutils::webDavConnectionErrorText(int code)
{
    // The absolute value makes the sign irrelevant: -5060 and 5060 both lead to 60, the
    // certificate text. A detail without its own case gets the credentials text.
    switch (std::abs(detailOf(code))) {
    case 6:
        return tr("Could not connect to specified WebDAV folder.");
    case 60:
    case 77:
        return tr(kUntrustedWebDav);
    case 979:
        return tr("Unable to set up sync. Please enable WebDAV in your server configuration.");
    default:
        return tr(kWebDavCredentials);
    }
}

QString Cloudutils::nextCloudConnectionErrorText(int code)
{
    // Same reduction as for WebDAV, but 969 has its own text asking for the URL to be checked.
    switch (std::abs(detailOf(code))) {
    case 6:
        return tr("Could not connect to specified Nextcloud server.");
    case 60:
    case 77:
        return tr("The specified Nextcloud server is using a security certificate that is not trusted by operating "
                  "system of your device. This may be caused by a misconfiguration or an attacker intercepting your "
                  "connection.");
    case 969:
        return tr("Could not connect to specified Nextcloud server. Please check your URL.");
    default:
        return tr("Could not connect to specified Nextcloud server. Please check your username and password.");
    }
}
