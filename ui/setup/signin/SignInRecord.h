#pragma once

#include <QJsonObject>
#include <QString>

// A sign-in record as the screens may see it: the passwords and tokens removed.
QJsonObject withoutSecrets(const QJsonObject& record);
QString displayText(const QJsonObject& record);

// The record that a screen hands back as text: the kept record when it is the same sign-in
// (same "cloud_id"), else the text itself.
QJsonObject recordFromScreen(const QString& text, const QJsonObject& kept);
