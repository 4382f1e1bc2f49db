/*
 * Checks the exact sentences that Cloudutils gives for sync and connection codes, and the line
 * that names the connected vault. Each test is a table function, whose rows Qt Test feeds one at a
 * time to the body of the same name. init() builds a new scripted core before each row and
 * cleanup() drops it, so no scripted reply carries over to the next row. Vault names reach the
 * code under test through the scripted "master/get_all_vaults" reply.
 */
#include "CoreVault.h"
#include "ScriptedCore.h"

#include "setup/texts/Cloudutils.h"

#include <QJsonArray>
#include <QtTest>

// The sentences for the cloud layer's codes, one table per function.
class CloudutilsTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedSetup> setup;

private slots:
    void init()
    {
        setup = std::make_unique<ScriptedSetup>();
        // One vault named "Primary" is the list that the syncErrorText rows with a vault id rely
        // on; connectedVault() replaces this reply with its own.
        setup->core->reply("master/get_all_vaults",
                           QJsonObject{{"success", true},
                                       {"vaults", CoreVault::rows(QJsonArray{QJsonObject{
                                                      {"vault_uuid", "primary"}, {"vault_name", "Primary"}}})}});
    }
    // Destroying the set-up also empties the global set-up services, so nothing points at the old
    // core between rows.
    void cleanup() { setup.reset(); }

    void syncErrorText_data()
    {
        // The column names and types must match the QFETCH lines of the body, and each row gives
        // its values in this order. In the positive codes the digits before the last five repeat
        // the type: 1204401 is 12 * 100000 + 4401, with type 12.
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("vault");
        QTest::addColumn<QString>("text");
        QTest::newRow("conflict on Dropbox") << 200991 << 2 << ""
                                             << "Conflict in syncing data with Dropbox.";
        // The digits are those of the conflict row, but the sign keeps the code from being read as
        // a conflict, and the sentence prints it with its minus.
        QTest::newRow("negative code keeps the default")
            << -991 << 2 << ""
            << "Something went wrong while syncing with Dropbox. Error code: -991";
        QTest::newRow("WebDAV credentials")
            << 904401 << 9 << ""
            << "Please log in again with your WebDAV credentials to continue syncing with Kelvra.";
        QTest::newRow("OneDrive sign-in")
            << 1204401 << 12 << ""
            << "Please log in again with your OneDrive ID to continue syncing with Kelvra.";
        // Ends in 4401 like the WebDAV and OneDrive rows above; only the type differs, so the
        // request to log in again depends on the provider as well as on the code.
        QTest::newRow("401 elsewhere is the default")
            << 204401 << 2 << ""
            << "Something went wrong while syncing with Dropbox. Error code: 204401";
        // This differs from the Dropbox row below in the type and also in the digits before 971
        // (4971 against 8971), so the two rows together do not tell which of them decides.
        QTest::newRow("Box storage full is the default")
            << 604971 << 6 << ""
            << "Something went wrong while syncing with Box. Error code: 604971";
        QTest::newRow("Dropbox storage full")
            << 208971 << 2 << ""
            << "Your Dropbox Storage is full. Please free up some space and then try again.";
        // The counterpart of the iCloud row below: 8413 means full storage for type 3 but not for
        // type 2.
        QTest::newRow("413 on Dropbox is the default")
            << 208413 << 2 << ""
            << "Something went wrong while syncing with Dropbox. Error code: 208413";
        QTest::newRow("iCloud storage full")
            << 308413 << 3 << ""
            << "Your iCloud Storage is full. Please free up some space and then try again.";
        QTest::newRow("OneDrive storage full")
            << 1208507 << 12 << ""
            << "Your OneDrive Storage is full. Please free up some space and then try again.";
        // Types 5 and 12 share the name OneDrive and the sentence for 8507, while type 4 with the
        // same digits falls to the default below.
        QTest::newRow("older OneDrive storage full")
            << 508507 << 5 << ""
            << "Your OneDrive Storage is full. Please free up some space and then try again.";
        QTest::newRow("507 on Google Drive is the default")
            << 408507 << 4 << ""
            << "Something went wrong while syncing with Google Drive. Error code: 408507";
        // connectionTexts expects this same sentence for the plain code 60, so a change of wording
        // has to be made in both tables.
        QTest::newRow("untrusted WebDAV certificate")
            << 908982 << 9 << ""
            << "The specified webdav server is using a security certificate that is not trusted by operating system "
               "of your device. This may be caused by a misconfiguration or an attacker intercepting your connection.";
        // The provider is spelled "Webdav" here but "WebDAV" in the credentials row; the
        // comparison is exact, so both spellings matter.
        QTest::newRow("no data") << 902985 << 9 << ""
                                 << "No data found on Webdav.";
        QTest::newRow("password") << 204989 << 2 << ""
                                  << "Password of data on Dropbox is required.";
        QTest::newRow("network") << 207028 << 2 << ""
                                 << "Please check your internet connection or try again later.";
        // 984 speaks of a folder for type 8 and of an account for type 2 in the next row. The
        // vault id is in the list here, so its name follows after a blank line.
        QTest::newRow("folder in use, with the vault")
            << 800984 << 8 << "primary"
            << "No two vaults can be connected to same folder for syncing data.\n\nConnected Vault: Primary";
        // This id is not in the list, yet the name still appears: with a single vault listed, that
        // vault is taken to be the connected one.
        QTest::newRow("account in use, the only vault")
            << 200984 << 2 << "0e5cbd3a-7b39-4d1c-9c43-6a3f2b0f1d11"
            << "No two vaults can be connected to same account for syncing data.\n\nConnected Vault: Primary";
        QTest::newRow("unreachable folder") << 804977 << 8 << ""
                                            << "Destination folder for sync is unreachable.";
    }
    void syncErrorText()
    {
        QFETCH(int, code);
        QFETCH(int, type);
        QFETCH(QString, vault);
        QFETCH(QString, text);
        QCOMPARE(Cloudutils::syncErrorText(code, type, vault), text);
    }

    // The other vault's line, named as the vault list names vaults.
    void connectedVault_data()
    {
        QTest::addColumn<QJsonArray>("vaults");
        QTest::addColumn<QString>("uuid");
        QTest::addColumn<bool>("onlyWithName");
        QTest::addColumn<QString>("text");
        const QJsonObject primary{{"vault_uuid", "primary"}, {"vault_name", "Home"}};
        const QJsonObject work{{"vault_uuid", "5d0f9a54-2c1e-4b7a-9f3d-8e6c1b2a4d33"}, {"vault_name", "Work"}};
        const QString unknown = "0e5cbd3a-7b39-4d1c-9c43-6a3f2b0f1d11";
        // "S" stands for any sentence, so the rows show just what is added to it. Without an id
        // nothing is added.
        QTest::newRow("no uuid") << QJsonArray{primary} << "" << false << "S";
        // The name expected here cannot come from the list, which is empty; it is the fallback
        // name.
        QTest::newRow("nothing listed yet") << QJsonArray() << unknown << false << "S\n\nConnected Vault: Primary";
        // The vault is called "Home" so that a listed name can be told from the fallback
        // "Primary".
        QTest::newRow("the only vault") << QJsonArray{primary} << unknown << false << "S\n\nConnected Vault: Home";
        QTest::newRow("one of two") << QJsonArray{primary, work} << work.value("vault_uuid").toString() << true
                                    << "S\n\nConnected Vault: Work";
        // This row and the next differ only in the flag: with several vaults and no match, false
        // leaves the label with nothing after it, and true leaves the whole line out.
        QTest::newRow("unknown among two") << QJsonArray{primary, work} << unknown << false << "S\n\nConnected Vault: ";
        QTest::newRow("unknown among two, only with a name") << QJsonArray{primary, work} << unknown << true << "S";
    }
    void connectedVault()
    {
        QFETCH(QJsonArray, vaults);
        QFETCH(QString, uuid);
        QFETCH(bool, onlyWithName);
        QFETCH(QString, text);
        // Has to come before the call below, as it overrides the list from init() for this row.
        setup->core->reply("master/get_all_vaults",
                           QJsonObject{{"success", true}, {"vaults", CoreVault::rows(vaults)}});
        QCOMPARE(Cloudutils::withConnectedVault("S", uuid, onlyWithName), text);
    }

    void connectionTexts_data()
    {
        // Each code goes to both functions, so a row also shows what one provider says to a code
        // that only the other knows.
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("webdav");
        QTest::addColumn<QString>("nextcloud");
        const QString webdavLogin = "Could not connect to specified WebDAV folder. Check your username and password.";
        const QString nextLogin =
            "Could not connect to specified Nextcloud server. Please check your username and password.";
        QTest::newRow("no connection") << 6 << "Could not connect to specified WebDAV folder."
                                       << "Could not connect to specified Nextcloud server.";
        // -1006 ends in the 6 of the row above and gives the same two sentences, so neither the
        // sign nor the thousand changes the outcome.
        QTest::newRow("negative composite") << -1006 << "Could not connect to specified WebDAV folder."
                                            << "Could not connect to specified Nextcloud server.";
        // Zero gets the sentences about username and password, which are also the fallback for a
        // code that a function does not know, as the next two rows show.
        QTest::newRow("zero") << 0 << webdavLogin << nextLogin;
        // Only the WebDAV function has a sentence of its own for 903979; 1303969 below is the
        // reverse case, known to the Nextcloud function alone.
        QTest::newRow("no WebDAV") << 903979
                                   << "Unable to set up sync. Please enable WebDAV in your server configuration."
                                   << nextLogin;
        QTest::newRow("Nextcloud URL") << 1303969 << webdavLogin
                                       << "Could not connect to specified Nextcloud server. Please check your URL.";
        QTest::newRow("untrusted certificate")
            << 60
            << "The specified webdav server is using a security certificate that is not trusted by operating system "
               "of your device. This may be caused by a misconfiguration or an attacker intercepting your connection."
            << "The specified Nextcloud server is using a security certificate that is not trusted by operating "
               "system of your device. This may be caused by a misconfiguration or an attacker intercepting your "
               "connection.";
    }
    void connectionTexts()
    {
        QFETCH(int, code);
        QFETCH(QString, webdav);
        QFETCH(QString, nextcloud);
        QCOMPARE(Cloudutils::webDavConnectionErrorText(code), webdav);
        QCOMPARE(Cloudutils::nextCloudConnectionErrorText(code), nextcloud);
    }
};

// Runs without a GUI application, as the texts need no window. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(CloudutilsTest)
#include "tst_Cloudutils.moc"
