/*
 * Adds to, reads and clears the password history through a PasswordHistoryModel on a real core.
 * The tests share one vault and build on each other: the history starts empty, gets two entries,
 * must still have both after a lock and unlock, and is cleared last.
 */
#include "RealCore.h"

#include "tools/history/PasswordHistoryModel.h"

#include "unlock/secret/SecureText.h"

// The generator's history in the real primary vault: newest first, the
// passwords only in protected form, cleared as a whole.
class PasswordHistoryTest : public QObject {
    Q_OBJECT
    RealCore core;
    std::unique_ptr<PasswordHistoryModel> model;

    bool add(const QString& password, const QString& domain)
    {
        SecureText text;
        text.setText(password);
        return model->addHistory(&text, domain);
    }
    // Goes the opposite way to add: the row's protected form is put in with setData, and text()
    // gives the password back.
    QString plain(const QVariant& row)
    {
        SecureText text;
        text.setData(row.toMap().value("password").toString());
        return text.text();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(core.start());
        model = std::make_unique<PasswordHistoryModel>(core.bridge.get());
    }
    void cleanupTestCase() { core.stop(); }

    void emptyHistoryClearsAllTheSame()
    {
        QVERIFY(model->getHistory().isEmpty());
        QVERIFY(model->clearHistory());
    }

    void addedPasswordsComeBackNewestFirst()
    {
        QVERIFY(add("first-Secret1", "a.test"));
        // Puts the entries more than a second apart, so that their times differ even if kept in
        // whole seconds.
        QTest::qWait(1100);
        QVERIFY(add("second-Secret2", ""));
        // Without a text the call must fail and store nothing, hence still 2 rows below.
        QVERIFY(!model->addHistory(nullptr, "x"));
        const QVariantList rows = model->getHistory();
        QCOMPARE(rows.size(), 2);
        const QVariantMap newest = rows.first().toMap();
        QCOMPARE(newest.value("domain").toString(), QString());
        QCOMPARE(plain(rows.at(0)), QString("second-Secret2"));
        QCOMPARE(plain(rows.at(1)), QString("first-Secret1"));
        QCOMPARE(rows.at(1).toMap().value("domain").toString(), QString("a.test"));
        QVERIFY(!newest.value("password").toString().contains("Secret2"));
        QCOMPARE(newest.value("uuid").toString().size(), 36);
        QVERIFY(!newest.value("updateTime").toString().isEmpty());
    }

    void lockedVaultGivesAnEmptyList()
    {
        QVERIFY(core.lock());
        const QVariantList rows = model->getHistory();
        // Unlocked again before the result is checked, so that a failed check does not leave the
        // vault locked for the next test.
        QVERIFY(core.unlock());
        QVERIFY(rows.isEmpty());
        QCOMPARE(model->getHistory().size(), 2);
    }

    void clearedHistoryIsEmpty()
    {
        QVERIFY(model->clearHistory());
        QVERIFY(model->getHistory().isEmpty());
    }
};

QTEST_MAIN(PasswordHistoryTest)
#include "tst_PasswordHistory.moc"
