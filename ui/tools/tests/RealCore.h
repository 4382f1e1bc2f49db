/*
 * Runs tests against the real core, with helpers that fill a vault and read it back. start() must
 * succeed before anything else is called, because the helpers use the bridge it makes without
 * checking it. Requests go through command() as JSON, except for creating the vault, which carries
 * a password, and the export behind titles(). stop() belongs at the end of the test, while the
 * bridge still exists.
 */
#pragma once

#include "tools/backup/VaultRows.h"

#include "lists/vaults/VaultModel.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"

#include "CoreConfigCommand.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The program's own core on a primary vault in a temporary folder, with its
// events relayed at once. One per test program: the core is process-wide.
class RealCore {
public:
    // The primary vault is created with this password, so a test that unlocks it by password needs
    // the same one.
    static constexpr const char* kPassword = "correct horse";

    bool start()
    {
        // False when the temporary folder could not be created; the core would have nowhere to put
        // its vault.
        if (!root.isValid())
            return false;
        const QString path = root.path() + "/";
        bridge = std::make_unique<CommandProcessorUI>();
        // ProtectedText keeps using this bridge even if a later step here fails, so stop() is
        // needed after a failed start too.
        ProtectedText::setBridge(bridge.get());
        events = std::make_unique<NotificationManagerUI>(bridge.get(), 0);
        if (!configureCore(*bridge, path).value("success").toBool())
            return false;
        // Handed over beside the request, so the password does not appear in the JSON.
        CommandProcessorUI::Secret password = Kelvra::makeSecureString(kPassword);
        const QJsonObject created = bridge->sendCommandWithSecret({{"type", "master"},
                                                                   {"action", "create"},
                                                                   {"vault_uuid", "primary"},
                                                                   {"data", QJsonObject{{"vault_name", "Main"}}}},
                                                                  password);
        return created.value("success").toBool();
    }
    void stop()
    {
        // The list works on the bridge and the events, so it goes first. ProtectedText is then
        // detached, as it would otherwise point to a bridge that dies with this object.
        vaults.reset();
        ProtectedText::setBridge(nullptr);
    }

    // The program's vault list over this core, where the backups read their vault rows.
    VaultRowsSource vaultRows()
    {
        // Made on the first call and shared by later ones.
        if (!vaults)
            vaults = std::make_unique<VaultModel>(ListServices{bridge.get(), events.get()});
        // The returned source holds this plain pointer, so it must not be used after stop() has
        // destroyed the list.
        VaultModel* list = vaults.get();
        return vaultModelRows([list] { return list; });
    }

    // What the program's list models are given over this core.
    ListServices listServices(Preferences* preferences, PrimaryVault* primary) const
    {
        // All of these are borrowed: the lists built from them must go before this object and
        // before the caller's preferences and primary vault.
        ListServices listing;
        listing.bridge = bridge.get();
        listing.events = events.get();
        listing.preferences = preferences;
        listing.primaryVault = primary;
        listing.clock = &Clock::system();
        return listing;
    }

    // Sends one request and returns the core's reply as it is; callers look at its "success"
    // themselves.
    QJsonObject command(const char* type, const char* action, const QJsonObject& data = {},
                        const QString& vault = QString()) const
    {
        QJsonObject request{{"type", type}, {"action", action}, {"data", data}};
        // Commands about the whole program, such as get_all_vaults in itemCount(), go out with no
        // "vault_uuid" key at all, not with an empty one.
        if (!vault.isEmpty())
            request.insert("vault_uuid", vault);
        return bridge->sendCommand(request);
    }

    // Adds logins with these titles through the core's import.
    bool addLogins(const QStringList& titles, const QString& vault = "primary") const
    {
        QJsonArray items;
        for (const QString& title : titles) {
            // The user name follows from the title: "GitHub" gets "github", so a test can work out
            // what to expect.
            const QJsonArray fields{
                QJsonObject{{"label", "username"}, {"type", "username"}, {"uid", "10"}, {"value", title.toLower()}}};
            items.append(QJsonObject{{"category", "login"},
                                     {"template_type", "login.default"},
                                     {"title", title},
                                     {"note", ""},
                                     {"fields", fields}});
        }
        const QJsonObject document{{"error", false}, {"folders", QJsonArray()}, {"items", items}};
        // The import takes its document as text inside the request, so the JSON is serialized here
        // and then escaped once more as a string value.
        const QJsonObject data{{"import_export_data", QString::fromUtf8(QJsonDocument(document).toJson())},
                               {"import_export_data_folder_name", "Test"}};
        return command("import_export", "import", data, vault).value("success").toBool();
    }

    // Gives -1 when the vault is not listed or the command failed, which keeps a missing vault
    // apart from an empty one with 0 items.
    int itemCount(const QString& vault = "primary") const
    {
        for (const QJsonValue& row : command("master", "get_all_vaults").value("vaults").toArray())
            if (row.toObject().value("vault_uuid").toString() == vault)
                return row.toObject().value("vault_items_count").toInt();
        return -1;
    }

    // The titles of a vault's items, read through its own export.
    QStringList titles(const QString& vault = "primary") const
    {
        const QString text = bridge->exportVault(vault, true, false, false);
        QStringList result;
        for (const QJsonValue& item : QJsonDocument::fromJson(text.toUtf8()).object().value("items").toArray())
            result << item.toObject().value("title").toString();
        // Sorted so that tests need not depend on the export's order. Capitals come before small
        // letters, and equal titles are all kept.
        result.sort();
        return result;
    }

    // Locked with the databases kept open, as behind the lock screen.
    bool lock() const { return command("master", "lock_opened").value("success").toBool(); }
    // Sends no password, so it only undoes lock() and does not test the password.
    bool unlock() const { return command("master", "unlock_opened").value("success").toBool(); }

    // Declared first and so destroyed last: the folder is removed after the list, the events and
    // the bridge are gone.
    QTemporaryDir root;
    std::unique_ptr<CommandProcessorUI> bridge;
    std::unique_ptr<NotificationManagerUI> events;
    std::unique_ptr<VaultModel> vaults;
};
