#pragma once

#include <QString>

class SecureInput;

// The WebDAV sign-in request {"bypass_SSL_cert", "password", "url", "username"} as compact JSON
// text, as the core's "webdav_json" takes it. Without the chain check the request carries the
// public-key pin of the certificate the user was shown ("wifisync_pin"), which the sign-in record
// keeps and every later request is held to. It holds the password in the clear: the password
// is written into the text's own buffer (no other copy is made here), and the text is wiped
// when the object goes or `wipe` is called.
class WebDAVSignInText {
public:
    WebDAVSignInText(const QString& url, const QString& username, const SecureInput* password, bool bypassSslCert,
                     const QString& keyPin = QString());
    ~WebDAVSignInText();
    WebDAVSignInText(const WebDAVSignInText&) = delete;
    WebDAVSignInText& operator=(const WebDAVSignInText&) = delete;

    const QString& text() const { return text_; }
    // Overwrites the text in place, also where a copy of it still shares the buffer.
    void wipe();

private:
    QString text_;
};
