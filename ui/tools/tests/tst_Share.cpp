/*
 * Runs the share passphrase list, the share importer and the share exporter against a scripted
 * core, checking the commands they send and the state they reach. The importer turns a link or
 * card file into a preview request, moves to a state that depends on the reply, and imports on
 * request; the exporter gathers selections and a key, asks the core for a share, and passes the
 * result to the clipboard or to mail. Both reach the outside through callbacks that read and write
 * the fixture's members, so a test sets those members to steer them and reads them to see what
 * happened. The members are reset before each test.
 */
#include "CoreRefusal.h"
#include "CoreShare.h"
#include "ScriptedToolsCore.h"

#include "tools/share/PassphraseModel.h"
#include "tools/share/ShareExporter.h"
#include "tools/share/ShareImporter.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using State = KelvraEnum::ShareImporterState;

// The share passphrase list, the share importer and the share exporter over
// a scripted core.
class ShareTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedTools> tools;
    // The importer asks for this through a callback, so a test can lock or unlock the vault after
    // the importer has been built.
    KelvraEnum::VaultState vaultState = KelvraEnum::VaultState_Ready;
    int clipboardClears = 0;
    QStringList copied;
    QVector<QStringList> mails;
    // What the mail callback returns; false plays a mail program that did not take the message.
    bool mailHandedOver = true;

    // The importer points into the scripted core and calls back into this fixture, so it must be
    // gone before cleanup() runs. The tests keep it in a local variable for that.
    std::unique_ptr<ShareImporter> makeImporter()
    {
        ShareImporter::Services services;
        services.bridge = &tools->bridge;
        services.primaryVaultState = [this] { return vaultState; };
        services.clearClipboard = [this] { ++clipboardClears; };
        return std::make_unique<ShareImporter>(std::move(services));
    }
    // The list may be null for a test that saves and picks no passphrase. When given, it is
    // declared before the exporter in the test, so that it is destroyed after it.
    std::unique_ptr<ShareExporter> makeExporter(PassphraseModel* passphrases)
    {
        ShareExporter::Services services;
        services.bridge = &tools->bridge;
        services.passphrases = passphrases;
        services.sendMail = [this](const QString& subject, const QString& body, const QStringList& files) {
            // One flat list per mail: index 0 is the subject, 1 the body, and the attached files
            // follow from 2.
            mails.append(QStringList{subject, body} + files);
            return mailHandedOver;
        };
        services.copyToClipboard = [this](const QString& text) { copied << text; };
        return std::make_unique<ShareExporter>(std::move(services));
    }
    // A preview that needs the key "s3cret" and finds the item in vault V2.
    void replyWithProtectedLink()
    {
        tools->core->reply("share/share_link", [](const ScriptedToolsCore::Command& command) {
            // A key typed as "s3cret" reaches the command as "enc:s3cret". Any other key,
            // including the empty one of the first preview, gets the refusal -990, which makes the
            // importer ask for a passphrase.
            if (command.data().value("share_data_key").toString() != "enc:s3cret")
                return coreRefusal("", -990);
            return QJsonObject{
                {"success", true}, {"exists", true}, {"title", "Bank"}, {"uuid", "item-1"}, {"vault_uuid", "V2"}};
        });
    }
    // Takes the action without its "share/" prefix. At least one such command must have been sent,
    // because last() needs a non-empty list.
    QJsonObject lastShare(const char* action) const
    {
        return tools->core->commands(QString("share/") + action).last().data();
    }

private slots:
    void init()
    {
        tools = std::make_unique<ScriptedTools>();
        vaultState = KelvraEnum::VaultState_Ready;
        clipboardClears = 0;
        copied.clear();
        mails.clear();
        mailHandedOver = true;
    }
    void cleanup() { tools.reset(); }

    void passphrasesAreSortedByTitleWithoutCase()
    {
        PassphraseModel model(&tools->bridge);
        // Attached before the first load, so it checks the model's signals and indexes through
        // every later reload and fails the test if they do not agree.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        tools->core->reply(
            "sharing/get_shared_pwd",
            QJsonObject{{"success", true},
                        {"list", QJsonArray{CoreShare::sharedKey({{"uuid", "1"}, {"title", "Zed"}, {"value", "enc:z"}}),
                                            CoreShare::sharedKey({{"uuid", "2"}, {"title", "bob"}, {"value", "enc:b"}}),
                                            CoreShare::sharedKey({{"uuid", "3"}, {"title", "Carl"}})}}});
        model.retrievePreviousPasswords();
        QCOMPARE(model.rowCount(), 3);
        // The order is bob, Carl, Zed. A sort that minds case would put the capitals first and
        // give Carl, Zed, bob.
        QCOMPARE(model.data(model.index(0), PassphraseModel::TitleRole).toString(), QString("bob"));
        QCOMPARE(model.data(model.index(1), PassphraseModel::TitleRole).toString(), QString("Carl"));
        // The third entry came without a value of its own, and the model gives an empty string for
        // it.
        QCOMPARE(model.data(model.index(1), PassphraseModel::PasswordRole).toString(), QString());
        // The roles are written as numbers here, which pins them: 260 has to give the uuid and 259
        // the value.
        QCOMPARE(model.data(model.index(2), 260).toString(), QString("1"));
        QCOMPARE(model.data(model.index(2), 259).toString(), QString("enc:z"));
        QVERIFY(!model.data(model.index(0), Qt::DisplayRole).isValid());
        // get() counts in sorted order too: row 0 is bob, whose uuid "2" came second in the reply.
        QCOMPARE(model.get(0).toMap().value("uuid").toString(), QString("2"));

        tools->core->reply("sharing/add_shared_pwd", QJsonObject{{"success", true}});
        QVERIFY(model.addNewPassphrase("enc:new", "Team"));
        const QJsonObject added = tools->core->commands("sharing/add_shared_pwd").last().data();
        QCOMPARE(added.value("value").toString(), QString("enc:new"));
        QCOMPARE(added.value("title").toString(), QString("Team"));
        // Adding sends the command but inserts no row, so the count stays at 3.
        QCOMPARE(model.rowCount(), 3);
        // No reply was scripted for this command, and the call reports failure. The request still
        // went out, with the single uuid wrapped in a list.
        QVERIFY(!model.removePassphrase("2"));
        QCOMPARE(tools->core->commands("sharing/delete_shared_pwd").last().data().value("list").toArray(),
                 QJsonArray{"2"});

        tools->core->reply("sharing/get_shared_pwd", coreRefusal());
        // A refused reload empties the list and does not keep the rows of the last good one.
        model.retrievePreviousPasswords();
        QCOMPARE(model.rowCount(), 0);
    }

    void clipboardLinkAsksForTheKeyThenOffersTheUpdate()
    {
        replyWithProtectedLink();
        auto importer = makeImporter();
        QSignalSpy states(importer.get(), &ShareImporter::stateChanged);
        QSignalSpy wrong(importer.get(), &ShareImporter::passphraseWrong);
        importer->checkClipboardText("  kelvracard://share?data=abc&tag=t ");
        QVERIFY(states.isEmpty()); // leading blanks: not a link
        // A trailing line break is allowed and cut off: the link compared below has none, while
        // the leading blanks above made the text no link at all.
        importer->checkClipboardText("kelvracard://share?data=abc&tag=t\n");
        // The first preview goes out with an empty key. The scripted core refuses it with -990,
        // and that code leads to the question for the key.
        QCOMPARE(importer->state(), State::ShareImporterAskPassPhrase);
        QVERIFY(importer->hasFoundOnClipboard());
        QCOMPARE(lastShare("share_link").value("share_data_link").toString(),
                 QString("kelvracard://share?data=abc&tag=t"));
        QCOMPARE(lastShare("share_link").value("share_data_key").toString(), QString());

        // A wrong key sends a second preview, emits the signal and leaves the state as it was, so
        // the user can try again.
        QVERIFY(!importer->handleEnteredPassPhrase("bad"));
        QCOMPARE(wrong.count(), 1);
        QCOMPARE(importer->state(), State::ShareImporterAskPassPhrase);
        QVERIFY(importer->handleEnteredPassPhrase("s3cret"));
        // The reply says that the item exists, which offers an update beside adding; the vault and
        // title now come from that reply.
        QCOMPARE(importer->state(), State::ShareImporterAddOrUpdateItem);
        QCOMPARE(importer->vaultUUID(), QString("V2"));
        QCOMPARE(importer->itemTitle(), QString("Bank"));

        tools->core->reply("share/share_import_link", QJsonObject{{"success", true}});
        QVERIFY(importer->handleItemUpdate());
        const auto imports = tools->core->commands("share/share_import_link");
        QCOMPARE(imports.size(), 1);
        // The import goes to the vault the preview named, with the key that worked, so neither has
        // to be given again.
        QCOMPARE(imports.last().shareVault, QString("V2"));
        QCOMPARE(imports.last().data().value("share_data_key").toString(), QString("enc:s3cret"));
        // An update names the item by its uuid alone; adding as new sends an addDuplicate flag as
        // well.
        QCOMPARE(imports.last().data().value("share_data_options").toArray(),
                 (QJsonArray{QJsonObject{{"uuid", "item-1"}}}));
        // A successful import drops the share: the state and the clipboard flag go back, the vault
        // falls back to "primary", and the clipboard is cleared once.
        QCOMPARE(importer->state(), State::ShareImporterStateNone);
        QVERIFY(!importer->hasFoundOnClipboard());
        QCOMPARE(importer->vaultUUID(), QString("primary"));
        QCOMPARE(clipboardClears, 1);
    }

    void addAsNewGoesToTheChosenVaultAsADuplicate()
    {
        tools->core->reply("share/share_link", CoreShare::sharedItem({{"title", "Wifi"}, {"uuid", "item-9"}}));
        tools->core->reply("share/share_import_link", coreRefusal());
        auto importer = makeImporter();
        // This scheme is "kelvra", not "kelvracard": the importer takes a share link in this form
        // as well.
        importer->handleMessageReceivedFromURIScheme("kelvra://share?data=old");
        QCOMPARE(importer->state(), State::ShareImporterAddItem);
        QVERIFY(!importer->handleItemAdd("V3"));
        const auto import = tools->core->commands("share/share_import_link").last();
        QCOMPARE(import.shareVault, QString("V3"));
        // The flag tells the core to store a new item although the request names the uuid of the
        // shared one.
        QCOMPARE(import.data().value("share_data_options").toArray(),
                 (QJsonArray{QJsonObject{{"uuid", "item-9"}, {"addDuplicate", true}}}));
        // A failed import keeps the share and says why; the next try saves it and drops it.
        QCOMPARE(importer->state(), State::ShareImporterAddItem);
        QCOMPARE(importer->importError(), QString("The item could not be saved."));
        tools->core->reply("share/share_import_link", QJsonObject{{"success", true}});
        QVERIFY(importer->handleItemAdd("V3"));
        QCOMPARE(tools->core->commands("share/share_import_link").size(), 2);
        QCOMPARE(tools->core->commands("share/share_import_link").last().data().value("share_data_options").toArray(),
                 (QJsonArray{QJsonObject{{"uuid", "item-9"}, {"addDuplicate", true}}}));
        QCOMPARE(importer->state(), State::ShareImporterStateNone);
        QCOMPARE(importer->importError(), QString());
        // With no share pending the call still returns true but sends nothing: the number of
        // imports stays at 2, so a repeated call cannot add the item twice.
        QVERIFY(importer->handleItemAdd("V3"));
        QCOMPARE(tools->core->commands("share/share_import_link").size(), 2);
    }

    void ignoredTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("qr link") << "kelvracard://qrcode?data=x&tag=y";
        // The scheme is matched with case, so capitals make this an ordinary text.
        QTest::newRow("capital scheme") << "KELVRACARD://share?data=x";
        QTest::newRow("other") << "https://example.test/share";
        // The ending is that of a card file, but nothing exists at the path, so no preview is
        // asked for.
        QTest::newRow("missing card") << "/nonexistent/folder/item.kelvracard";
    }
    void ignoredTexts()
    {
        QFETCH(QString, text);
        auto importer = makeImporter();
        importer->checkClipboardText(text);
        importer->handleMessageReceivedFromURIScheme(text);
        QCOMPARE(importer->state(), State::ShareImporterStateNone);
        // Both ways in were tried, and neither sent a single command to the core.
        QVERIFY(tools->core->commands().isEmpty());
    }

    void aLinkWhileLockedIsPreviewedAfterTheUnlock()
    {
        replyWithProtectedLink();
        vaultState = KelvraEnum::VaultState_Locked;
        auto importer = makeImporter();
        // The link is kept but not previewed, because the state callback reports a locked vault.
        importer->handleMessageReceivedFromURIScheme("kelvracard://share?data=abc&tag=t");
        QVERIFY(tools->core->commands().isEmpty());
        // Being told of a state is not enough; while it is still the locked one the link goes on
        // waiting.
        importer->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Locked);
        QVERIFY(tools->core->commands().isEmpty());
        // The member is changed before the notice, so that the importer finds the same state
        // whether it uses the argument or asks the callback.
        vaultState = KelvraEnum::VaultState_Ready;
        importer->handlePrimaryVaultStateChanged(KelvraEnum::VaultState_Ready);
        // The waiting link is previewed with an empty key, so the scripted core answers -990 and
        // the importer asks for the passphrase.
        QCOMPARE(importer->state(), State::ShareImporterAskPassPhrase);
    }

    void cardFilesTakeTheFirstItemAndWinOverALink()
    {
        QTemporaryDir dir;
        const QString card = dir.filePath("shared.kelvracard");
        QFile file(card);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The items come from the scripted reply, so the file needs no real card content; it has
        // to exist, since a missing card is ignored.
        file.write("{}");
        file.close();
        tools->core->reply("share/share_file", CoreShare::sharedFile({QJsonObject{{"title", "First"}, {"uuid", "f1"}},
                                                                      QJsonObject{{"title", "Second"}}}));
        auto importer = makeImporter();
        // The "/./" in the path must be gone in the command: the path compared below is the plain
        // one.
        importer->handleMessageReceivedFromURIScheme(dir.path() + "/./shared.kelvracard");
        QCOMPARE(importer->state(), State::ShareImporterAddItem);
        // The reply lists two items, and only the first one is offered.
        QCOMPARE(importer->itemTitle(), QString("First"));
        QCOMPARE(lastShare("share_file").value("share_data_file").toString(), card);

        // The code -979 marks the file as invalid, as -989 further down does for a link; other
        // than -990, neither leads to a question for the key.
        tools->core->reply("share/share_file", coreRefusal("", -979));
        importer->handleSharedFile(card);
        QCOMPARE(importer->state(), State::ShareImporterFileInvalid);
        importer->discardCurrentItem();
        tools->core->reply("share/share_link", coreRefusal("", -989));
        importer->checkClipboardText("kelvracard://share?data=broken");
        QCOMPARE(importer->state(), State::ShareImporterLinkInvalid);
        // The clipboard drops the pending file: only the link was previewed.
        QCOMPARE(tools->core->commands("share/share_file").size(), 2);
    }

    void exporterBuildsTheRequestAndTheMessage()
    {
        // Declared before the exporter that points to it, so that it is destroyed last.
        PassphraseModel passphrases(&tools->bridge);
        auto exporter = makeExporter(&passphrases);
        tools->core->reply("share/share_generate",
                           CoreShare::generated({{"title", "Bank"},
                                                 {"links", QJsonArray{"kelvracard://share?data=1&tag=a",
                                                                      "kelvracard://share?data=2&tag=b"}},
                                                 {"importable", "/data/temp/Bank.kelvracard"}}));
        // Despite its name this call adds to the selection: each call appends one field, which
        // gives 10 and 11 in the request below.
        exporter->getActiveUIDs(10);
        exporter->getActiveUIDs(11);
        exporter->getActiveAttachmentUIDs("att-1");
        QVERIFY(exporter->startShareExport("item-1", "V1", "copyToClipboard", true));
        const QJsonObject data = lastShare("share_generate");
        // Without password protection the key is sent empty.
        QCOMPARE(data.value("share_data_key").toString(), QString());
        const QJsonObject item = data.value("share_data_options").toObject().value("items").toArray().at(0).toObject();
        QCOMPARE(item.value("fields").toArray(), (QJsonArray{10, 11}));
        QCOMPARE(item.value("attachments").toArray(), QJsonArray{"att-1"});
        // The clipboard carries only links, so no card file is asked for. The mail further down
        // sends "1", because it attaches that file.
        QCOMPARE(item.value("importable").toString(), QString("0"));
        QCOMPARE(item.value("note").toBool(), true);
        QCOMPARE(item.value("plain").toBool(), false);
        QCOMPARE(item.value("vault_uuid").toString(), QString("V1"));
        QCOMPARE(copied.size(), 1);
        QVERIFY(!copied.first().contains("Pre-Shared Key"));
        QVERIFY(copied.first().startsWith("To add \"Bank\" into Kelvra"));
        // The links follow one another without a separator: the second one starts directly after
        // "tag=a".
        QVERIFY(copied.first().endsWith(
            "\n---------------\n\nkelvracard://share?data=1&tag=akelvracard://share?data=2&tag=b"));
        QCOMPARE(copied.first().count("---------------"), 1);

        // The selections were emptied by the successful share.
        exporter->setPasswordProtected(true);
        exporter->setUseExistingPassPhrase(true);
        // The passphrase is given in its "enc:" form but goes into the share request as plain
        // "team-key".
        exporter->setExistingPassphrase("enc:team-key");
        QVERIFY(exporter->startShareExport("item-1", "V1", "mail", false));
        QCOMPARE(lastShare("share_generate").value("share_data_key").toString(), QString("team-key"));
        const QJsonObject second = lastShare("share_generate")
                                       .value("share_data_options")
                                       .toObject()
                                       .value("items")
                                       .toArray()
                                       .at(0)
                                       .toObject();
        QVERIFY(second.value("fields").toArray().isEmpty());
        QCOMPARE(second.value("importable").toString(), QString("1"));
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails.first().at(0), QString("Bank"));
        // A protected share puts this notice ahead of the usual text, so that the receiver knows a
        // key is needed. The key itself is not part of the notice.
        QVERIFY(mails.first().at(1).startsWith(
            "This Kelvra item is protected by a Pre-Shared Key which is needed while adding.\n\n\nTo add"));
        // The first file after subject and body is the card whose path the core returned.
        QCOMPARE(mails.first().at(2), QString("/data/temp/Bank.kelvracard"));
        mailHandedOver = false;
        // The core generates the share as before, but the mail was not handed over, and the caller
        // must learn of that through the return value.
        QVERIFY(!exporter->startShareExport("item-1", "V1", "mail", false));
    }

    void protectedShareNeedsAKeyAndSavesOnlyANamedOne()
    {
        PassphraseModel passphrases(&tools->bridge);
        auto exporter = makeExporter(&passphrases);
        // The core refuses every share in this test, so each start returns false; what counts is
        // which commands were sent before that.
        tools->core->reply("share/share_generate", coreRefusal());
        tools->core->reply("sharing/add_shared_pwd", QJsonObject{{"success", true}});
        exporter->setPasswordProtected(true);
        exporter->getActiveUIDs(7);
        // Protection is on but there is no key, so the export stops before it reaches the core and
        // nothing goes out unprotected.
        QVERIFY(!exporter->startShareExport("item-1", "V1", "copyToClipboard", false));
        QVERIFY(tools->core->commands("share/share_generate").isEmpty());

        exporter->setNewPassword("enc:typed");
        QVERIFY(!exporter->startShareExport("item-1", "V1", "copyToClipboard", false));
        // The typed key is used for this share although it has no title; a title is needed only to
        // save it.
        QCOMPARE(lastShare("share_generate").value("share_data_key").toString(), QString("typed"));
        QVERIFY(tools->core->commands("sharing/add_shared_pwd").isEmpty());

        exporter->setNewPassPhraseTitle("Anna");
        QVERIFY(!exporter->startShareExport("item-1", "V1", "copyToClipboard", false));
        // The named passphrase is saved even though the share itself is refused. It is stored in
        // its "enc:" form, while the share request carries the plain one.
        const QJsonObject saved = tools->core->commands("sharing/add_shared_pwd").last().data();
        QCOMPARE(saved.value("value").toString(), QString("enc:typed"));
        QCOMPARE(saved.value("title").toString(), QString("Anna"));
        // A failed share keeps the fields chosen for it.
        const QJsonObject item = lastShare("share_generate")
                                     .value("share_data_options")
                                     .toObject()
                                     .value("items")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        // Field 7 was chosen once, before three failed starts, and is still in the last request.
        QCOMPARE(item.value("fields").toArray(), QJsonArray{7});
        QVERIFY(copied.isEmpty());
    }

    // A screen that chooses again after a failure starts from an empty selection.
    void clearedSelectionsCarryOnlyTheNewChoice()
    {
        // No key is used here, so the exporter is built without a passphrase list.
        auto exporter = makeExporter(nullptr);
        tools->core->reply("share/share_generate", coreRefusal());
        exporter->getActiveUIDs(7);
        exporter->getActiveAttachmentUIDs("att-1");
        // The refusal keeps field 7 and the attachment selected, which is the state that has to be
        // cleared next.
        QVERIFY(!exporter->startShareExport("item-1", "V1", "copyToClipboard", false));
        exporter->clearSelections();
        exporter->getActiveUIDs(8);
        QVERIFY(!exporter->startShareExport("item-1", "V1", "copyToClipboard", false));
        const QJsonObject item = lastShare("share_generate")
                                     .value("share_data_options")
                                     .toObject()
                                     .value("items")
                                     .toArray()
                                     .at(0)
                                     .toObject();
        // Without the clearing, the kept selection would make this 7 and 8, and the attachment
        // would be sent again.
        QCOMPARE(item.value("fields").toArray(), QJsonArray{8});
        QVERIFY(item.value("attachments").toArray().isEmpty());
    }
};

// Q_OBJECT in a .cpp file means that the moc output must be included here, after the class.
QTEST_MAIN(ShareTest)
#include "tst_Share.moc"
