#pragma once

#include <QJsonObject>
#include <QString>

// The cloud command that starts the Nextcloud login flow at `url` and polls for its grant.
// Without the chain check it carries the public-key pin of the certificate the user was shown
// ("wifisync_pin"); the flow and the account's later requests are held to that key.
QJsonObject nextCloudPollCommand(const QString& url, bool bypassSslCert, const QString& keyPin,
                                 const QString& vaultUuid, int remoteId);
