#include "setup/signin/WebDAVSignInText.h"

#include "setup/services/SetupJson.h"

#include "unlock/secret/SecureInput.h"

#include <QJsonObject>

#include <algorithm>

namespace {

constexpr const char* kPasswordSlot = "\"password\":\"";

// The JSON string escapes of one character, appended to `out`.
void appendEscaped(QString& out, QChar c)
{
    switch (c.unicode()) {
    case '"':
        out += QLatin1String("\\\"");
        return;
    case '\\':
        out += QLatin1String("\\\\");
        return;
    default:
        break;
    }
    if (c.unicode() < 0x20) {
        static const char* hex = "0123456789abcdef";
        out += QLatin1String("\\u00");
        out += QLatin1Char(hex[c.unicode() >> 4]);
        out += QLatin1Char(hex[c.unicode() & 0x0f]);
        return;
    }
    out += c;
}

} // namespace

WebDAVSignInText::WebDAVSignInText(const QString& url, const QString& username, const SecureInput* password,
                                   bool bypassSslCert, const QString& keyPin)
{
    // The other members go through the JSON writer; the password is spliced into its empty slot.
    QJsonObject members{
        {"bypass_SSL_cert", bypassSslCert}, {"password", QString()}, {"url", url}, {"username", username}};
    if (bypassSslCert && !keyPin.isEmpty())
        members.insert("wifisync_pin", keyPin);
    const QString frame = compactJson(members);
    const int slot = frame.indexOf(QLatin1String(kPasswordSlot)) + int(qstrlen(kPasswordSlot));
    const auto secret = password ? password->utf8Text() : nullptr;
    const QString plain = secret ? QString::fromUtf8(secret->data(), int(secret->size())) : QString();
    // Room for the longest escape of every character, so that the buffer is never moved (which
    // would leave an unwiped copy behind).
    text_.reserve(frame.size() + 6 * plain.size());
    text_ += frame.leftRef(slot);
    for (QChar c : plain)
        appendEscaped(text_, c);
    text_ += frame.midRef(slot);
    std::fill_n(const_cast<QChar*>(plain.constData()), plain.size(), QChar(0));
}

WebDAVSignInText::~WebDAVSignInText() { wipe(); }

void WebDAVSignInText::wipe() { std::fill_n(const_cast<QChar*>(text_.constData()), text_.capacity(), QChar(0)); }
