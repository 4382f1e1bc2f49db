// The built program under X shares a login from its item page: the risk notice, the field
// chooser with every field and "Copy to Clipboard". The link it put on the clipboard is then
// opened through the core, which must find the login with every value byte for byte.
#include "ToolsJourney.h"

#include <QRegularExpression>

namespace {

const char kPassword[] = "Saffron-Glacier-Tide-27";
const QString kTitle = QString::fromUtf8("Shared \"Caf\u00e9\" \u20ac");
const QString kUser = QString::fromUtf8(" \u00fcser ");
const QString kSecret = QString::fromUtf8(" p\"w\t\u20ac\u00fc ");
const QString kUuid = QStringLiteral("6a5b4c3d-2e1f-4a0b-9c8d-7e6f5a4b3c2d");

int seed(const QString& data)
{
    return ToolsJourney::seedVault(data, kPassword, [](const CommandProcessorUI& bridge) {
        return QList<QJsonObject>{ToolsJourney::loginRecord(bridge, kUuid, kTitle, kUser, kSecret)};
    });
}

} // namespace

class ShareJourneyTest : public QObject {
    Q_OBJECT

private:
    ProgramUnderX program{QStringLiteral(KELVRA_PROGRAM_DIR)};
    ToolsJourney::Shots shots{"share"};
    QString link;

    void screenshot(const QString& name, int waitMs = 1200) { QVERIFY(shots.take(name, waitMs)); }
    void press(const QString& keys) { QVERIFY(program.key(keys)); }
    void click(int x, int y) { QVERIFY(program.clickAt(QPoint(x, y))); }

private slots:
    void initTestCase()
    {
        const QString failed = ToolsJourney::startUnlocked(program, kPassword);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void theItemPageSharesToTheClipboard()
    {
        QVERIFY(program.focus());
        click(444, 145); // the list's first row, which the title sorts first
        screenshot("found", 1500);
        QVERIFY(XClipboard::set("something else"));
        click(756, 259); // Share
        screenshot("risk", 1500);
        click(683, 231); // I Understand
        screenshot("fields", 1500);
        click(656, 298); // Share
        screenshot("final", 1500);
        click(707, 189); // Copy to Clipboard
        screenshot("copied", 1000);
        const QRegularExpression shareLink("kelvracard://share\\?\\S+");
        QRegularExpressionMatch found;
        QTRY_VERIFY2_WITH_TIMEOUT((found = shareLink.match(XClipboard::text())).hasMatch(),
                                  qPrintable(XClipboard::text()), 10000);
        link = found.captured(0);
    }

    void theLinkHoldsTheLoginAsItIs()
    {
        program.stop();
        ToolsJourney::VaultReader vault;
        QVERIFY(vault.open(program, kPassword));
        const QJsonObject preview = vault.bridge.shareLink(link, QString());
        QVERIFY2(preview.value("success").toBool(), qPrintable(QJsonDocument(preview).toJson()));
        QCOMPARE(preview.value("title").toString(), kTitle);
        // Added beside the login it came from, as a person's "Add as New" does.
        QVERIFY(vault.bridge.importSharedLink(link, {QJsonObject{{"uuid", kUuid}, {"addDuplicate", true}}}, "primary",
                                              QString()));
        QString added;
        for (const QJsonValue& row : vault.command("item", "list").value("items").toArray())
            if (row.toObject().value("title").toString() == kTitle && row.toObject().value("uuid").toString() != kUuid)
                added = row.toObject().value("uuid").toString();
        QVERIFY2(!added.isEmpty(), "the share added no item");
        // The shared fields keep their uids; the template's own fields come beside them, empty.
        QHash<QString, QString> values;
        for (const QJsonValue& field : vault.item(added).value("fields").toArray())
            values.insert(QString("%1/%2")
                              .arg(field.toObject().value("type").toString())
                              .arg(field.toObject().value("item_field_uid").toInt()),
                          vault.plain(field.toObject().value("value")));
        QCOMPARE(values.value("username/1"), kUser);
        QCOMPARE(values.value("password/2"), kSecret);
    }

    void cleanupTestCase() { JourneyMain::stopAndReport(program); }
};

int main(int argc, char** argv) { return JourneyMain::run<ShareJourneyTest>(argc, argv, seed); }

#include "tst_ShareJourney.moc"
