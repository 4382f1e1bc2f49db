#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

class Preferences;

// The screens' switch of the browser-extension channel: the listening server
// runs while the preference is on; a browser that knocks through the start-up
// address while it is off is reported so that the screens can offer it.
class ExtensionHandler : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool openFromExtention READ openFromExtention WRITE setOpenFromExtention NOTIFY openFromExtentionChanged)
public:
    static constexpr int kFirstPort = 10391;
    static constexpr int kLastPort = 10395;

    // Connects to the preference when one is given; does not start the server.
    explicit ExtensionHandler(Preferences* preferences, QObject* parent = nullptr);

    bool openFromExtention() const { return openFromExtention_; }
    // Stores without a change signal; only the screens set it back.
    void setOpenFromExtention(bool value) { openFromExtention_ = value; }

    // {"pid","name","path"} of the connection; empty when it is unknown or gone.
    QJsonObject getClientInfo(const QString& clientUuid) const;

signals:
    void browserConnectingOnDisabledExtention();
    void openFromExtentionChanged(bool openFromExtention);

public slots:
    void handleExtensionEnabledChanged(bool enabld);
    void handleMessageReceivedFromURIScheme(QString message);

private:
    Preferences* preferences_;
    bool openFromExtention_ = false;
};
