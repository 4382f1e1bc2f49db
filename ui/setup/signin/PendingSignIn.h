#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The WebDAV or Nextcloud sign-in a controller started, and the record the core reported for
// it. The core reports every sign-in to every controller of the vault; only the one that started
// it keeps the record (it holds the password) and shows the outcome.
class PendingSignIn {
public:
    // What the screens are shown of a reported sign-in.
    struct Outcome {
        QString shown;     // the record without its secrets
        QString errorText; // empty when the sign-in was granted
    };

    // A sign-in was started here; its report is awaited.
    void begin() { awaiting_ = true; }
    // The core's report of a sign-in: nothing when none was started here. A granted sign-in's
    // record is kept (and later reports of it still reach this controller), a refused one ends
    // the sign-in.
    std::optional<Outcome> relay(const QJsonObject& report, bool nextcloud);
    // A record that reached this controller by its own request.
    void keep(const QJsonObject& record) { record_ = record; }
    // The record that a screen hands back as text: the kept one when it is the same sign-in.
    QJsonObject recordFor(const QString& screenText) const;
    void clear();

private:
    QJsonObject record_;
    bool awaiting_ = false;
};
