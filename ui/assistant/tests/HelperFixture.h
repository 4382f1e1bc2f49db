#pragma once

#include "ChannelNote.h"

#include "assistant/bridge/SecureJson.h"
#include "assistant/dispatch/MessagingHelper.h"
#include "assistant/state/HelperUiContext.h"

#include <QJsonObject>
#include <QString>
#include <QVector>

#include <memory>

// One answer the assistant sent towards the browser channel.
struct SentAnswer {
    QString name;
    std::string data; // compact JSON text
    QString client;
};

// A dispatcher over recorded services: what it sends, copies and opens is kept.
struct HelperFixture {
    HelperUiContext context;
    QVector<SentAnswer> sent;
    QStringList opened;
    QStringList copied;
    QStringList recent;
    KelvraEnum::VaultState vaultState = KelvraEnum::VaultState_Ready;
    // False: the channel refuses every answer (as for a text that is not UTF-8).
    bool channelTakes = true;
    // False: no web browser opens the addresses handed to the desktop.
    bool browserPresent = true;
    std::unique_ptr<MessagingHelper> messaging;

    HelperFixture()
    {
        MessagingHelper::Services services;
        services.clientInfo = [](const QString& client) {
            if (client.isEmpty() || client == "gone")
                return QJsonObject();
            return QJsonObject{{"pid", 42}, {"name", "browser-" + client}, {"path", "/usr/bin/browser-" + client}};
        };
        services.send = [this](const QString& name, const SecureJson& data, const QString& client) {
            if (channelTakes)
                sent.push_back({name, SecureJsonText::dump(data), client});
            return channelTakes;
        };
        services.primaryVaultState = [this] { return vaultState; };
        services.recordRecent = [this](const QString& item, const QString& vault) { recent << item + "@" + vault; };
        services.openExternal = [this](const QString& url) {
            if (browserPresent)
                opened << url;
            return browserPresent;
        };
        services.copyText = [this](const QString& text) { copied << text; };
        services.cursorPosition = [] { return QPoint(100, 200); };
        messaging = std::make_unique<MessagingHelper>(&context, services);
    }

    // As the browser channel gives it, recorded (ChannelNote.h).
    void deliver(const QString& name, const char* json, const QString& client, bool deliberate = false)
    {
        deliverAsTheChannel(*messaging, name, SecureJsonText::parse(json), client, deliberate);
    }
};
