/*
 * Checks helper functions by their results alone, without a window or a core. Table-driven tests
 * come in pairs: the slot ending in _data fills the rows, and the slot of the same name runs once
 * for each row. The other tests carry their input inline. The index test works on real files in a
 * temporary folder, whose times are set by touch because the index is keyed by time.
 */
#include "setup/texts/StrengthFeedbackText.h"
#include "tools/backup/BackupFileIndex.h"
#include "tools/backup/BackupFileName.h"
#include "tools/backup/VaultRows.h"
#include "tools/import/ImportArguments.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <utime.h>

// The pure pieces of the tools screens: feedback sentences, archive names,
// the archive index and the import helper's command line.
class ToolsUnitsTest : public QObject {
    Q_OBJECT

    static bool touch(const QString& path, qint64 seconds)
    {
        // Opening for writing creates the file or empties an existing one. Failure is returned, so
        // that the caller's QVERIFY stops the test there.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        // Closed before the times are set, so that nothing done to the file afterwards can change
        // them.
        file.close();
        // The first field is the access time and the second the modification time; both get the
        // same value.
        const utimbuf times{static_cast<time_t>(seconds), static_cast<time_t>(seconds)};
        // encodeName turns the path into the file system's own encoding, which the C function
        // expects.
        return utime(QFile::encodeName(path).constData(), &times) == 0;
    }

private slots:
    // The column names and types must match the QFETCH calls in the test below, as a mismatch
    // shows up only at run time.
    void feedbackKeysReadAsSentences_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("add word") << "add_another_word_or_two_uncommon_words_are_better"
                                  << "Add another word or two. Uncommon words are better.";
        QTest::newRow("common") << "this_is_common_password_or_name"
                                << "Contains common password or a name.";
        QTest::newRow("adjacent") << "adjacent_keys_are_easy_to_guess"
                                  << "Adjacent characters are easily guessable.";
        QTest::newRow("repeats") << "repeats_like_aaa_or_abcabcabc_are_easy_to_guess"
                                 << "A repeated sequence of character (like aaa) or a set of characters (like abcabc) "
                                    "can be guessed easily.";
        QTest::newRow("avoid repeats") << "avoid_repeated_words_and_characters"
                                       << "Avoid repeated words and characters.";
        QTest::newRow("sequences") << "sequences_like_abc_or_6543_are_easy_to_guess"
                                   << "Sequences like abc or 6543 are easy to guess.";
        QTest::newRow("avoid sequences") << "avoid_sequences"
                                         << "Avoid sequences.";
        QTest::newRow("dates") << "dates_are_often_easy_to_guess"
                               << "Dates are often easy to guess.";
        QTest::newRow("avoid dates") << "avoid_dates_and_years_that_are_associated_with_you"
                                     << "Avoid dates and years that are associated with you.";
        QTest::newRow("similar") << "similar_to_username_or_email"
                                 << "It seems that your password is similar to an email or username.";
        QTest::newRow("personal") << "avoid_username_email_or_other_personal_data"
                                  << "Avoid entering a username, email, or other personal data.";
        // An empty key has to give an empty sentence, not a placeholder.
        QTest::newRow("empty warning of a strong password") << ""
                                                            << "";
        // A key without a sentence of its own gives an empty text as well, so the raw key does not
        // reach the user.
        QTest::newRow("another estimator key") << "use_a_few_words_avoid_common_phrases"
                                               << "";
    }
    void feedbackKeysReadAsSentences()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // The whole sentence is compared, so a change of wording, even of a full stop, has to be
        // made in the rows too.
        QCOMPARE(strengthFeedbackText(key), text);
    }

    void archiveNamesCarryDateCountsAndType_data()
    {
        QTest::addColumn<int>("vaults");
        QTest::addColumn<int>("items");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("tail");
        QTest::newRow("plural") << 2 << 150 << "manual"
                                << "-2_vaults-150_items-manual";
        QTest::newRow("singular") << 1 << 1 << "import"
                                  << "-1_vault-1_item-import";
        // Zero takes the singular, like one: no items read "0_item", while 2 and 150 in the first
        // row take the plural.
        QTest::newRow("attachments only") << 1 << 0 << "erase"
                                          << "-1_vault-0_item-erase";
    }
    void archiveNamesCarryDateCountsAndType()
    {
        QFETCH(int, vaults);
        QFETCH(int, items);
        QFETCH(QString, type);
        QFETCH(QString, tail);
        // A fixed moment, 4 May 2020 at 11:00 UTC, keeps the name predictable.
        const QDateTime moment = QDateTime::fromSecsSinceEpoch(1588590000);
        const QString name = BackupFileName::compose(moment, vaults, items, type);
        // The date part follows the local time zone, so it is computed here: 2020-05-04 in most
        // zones, but 2020-05-05 from UTC+13 on. The seconds after it do not depend on the zone.
        QCOMPARE(name, moment.toLocalTime().toString("yyyy-MM-dd") + "-1588590000" + tail);

        // compose returns the name without the extension, as the comparison above shows, so it is
        // added before the name is read back.
        const BackupFileName::Parts parts = BackupFileName::parse(name + BackupFileName::kExtension);
        QVERIFY(parts.valid);
        QCOMPARE(parts.seconds, qint64(1588590000));
        QCOMPARE(parts.vaultCount, vaults);
        QCOMPARE(parts.itemCount, items);
        QCOMPARE(parts.type, type);
    }

    void foreignNamesAreNotArchives()
    {
        // The names have a different extension, no parts at all, and a full set of parts. In the
        // last one the date says 1999 although 5 seconds after the epoch lies decades earlier, and
        // it must be refused too.
        for (const char* name : {"notes.txt", "backup.kelvrabackup", "1999-01-01-5-1_vault-1_item-manual.kelvrabackup"})
            QVERIFY2(!BackupFileName::parse(name).valid, name);
    }

    void indexKeepsArchivesOfTheSameSecond()
    {
        QTemporaryDir folder;
        QVERIFY(touch(folder.filePath("c.kelvrabackup"), 1600000100));
        // Three files share one second. A map keyed by the plain time would keep one of them and
        // lose the others.
        for (const char* name : {"a.kelvrabackup", "b.kelvrabackup", "d.kelvrabackup"})
            QVERIFY(touch(folder.filePath(name), 1600000000));
        // Neither a file with another extension nor a folder with the right one is an archive, so
        // these two must not raise the count above 4.
        QVERIFY(touch(folder.filePath("other.zip"), 1500000000));
        QVERIFY(QDir(folder.path()).mkdir("sub.kelvrabackup"));

        const QMap<qint64, QString> index = backupFileIndex(folder.path());
        QCOMPARE(index.size(), 4);
        // QMap sorts by key, so the last entry is the newest archive; its value is the full path,
        // not the bare name.
        QCOMPARE(index.lastKey(), qint64(1600000100));
        QCOMPARE(index.last(), folder.filePath("c.kelvrabackup"));
        // Files of a taken second move on to later ones: three files at 1600000000 reach up to
        // 1600000002, still below c at 1600000100.
        QVERIFY(index.contains(1600000002));
        // A folder that does not exist gives an empty index.
        QVERIFY(backupFileIndex(folder.filePath("missing")).isEmpty());
    }

    void vaultTotalsCountItemsAndAttachments()
    {
        // Each row counts as a vault, even the one without counts. The text "x" is no number and
        // adds 0, so the totals are 3 vaults, 2+0+0 items and 1+0+0 attachments.
        const QVariantList rows{QVariantMap{{"vault_items_count", 2}, {"vault_att_count", 1}},
                                QVariantMap{{"vault_items_count", "x"}, {"vault_att_count", 0}},
                                QVariantMap{{"vault_uuid", "bare"}}};
        const VaultTotals totals = vaultTotals(rows);
        QCOMPARE(totals.vaults, 3);
        QCOMPARE(totals.items, 2);
        QCOMPARE(totals.attachments, 1);
        QVERIFY(!totals.empty());
        // empty() goes by the contents and not by the number of vaults: one vault with no items is
        // as empty as no vault.
        QVERIFY(vaultTotals({QVariantMap{{"vault_items_count", 0}}}).empty());
        QVERIFY(vaultTotals({}).empty());
    }

    void helperCommandLines_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QStringList>("arguments");
        // The key is cut at its last dash: "generic-csv" names the format and "creditcard" follows
        // -ty. The selected "en" wins over the system's "de-DE".
        QTest::newRow("pre-formatted CSV")
            << "generic-csv-creditcard"
            << "en"
            << "de-DE" << QStringList{"-ln", "en", "generic-csv", "/f", "-ty", "creditcard"};
        QTest::newRow("CSV others") << "generic-csv-other"
                                    << "en"
                                    << "" << QStringList{"-ln", "en", "generic-csv", "/f", "-ty", "other"};
        QTest::newRow("RoboForm") << "roboform-identity"
                                  << "en"
                                  << "" << QStringList{"-ln", "en", "roboform", "/f", "-ty", "identity"};
        QTest::newRow("RoboForm login") << "roboform-login"
                                        << "en"
                                        << "" << QStringList{"-ln", "en", "roboform", "/f", "-ty", "login"};
        // A dash alone does not split a key. This one is passed whole and without -ty, unlike the
        // generic-csv and roboform keys.
        QTest::newRow("other key") << "1password-pif"
                                   << "en"
                                   << "" << QStringList{"-ln", "en", "1password-pif", "/f"};
        // The selection "default" falls back to the system's language, of which only the part
        // before the dash is passed: "pt-BR" gives "pt".
        QTest::newRow("system language") << "chrome"
                                         << "default"
                                         << "pt-BR" << QStringList{"-ln", "pt", "chrome", "/f"};
    }
    void helperCommandLines()
    {
        QFETCH(QString, key);
        QFETCH(QString, selected);
        QFETCH(QString, system);
        QFETCH(QStringList, arguments);
        // Lists are compared element by element, so the order counts too: language, format, file,
        // and then the type if there is one.
        QCOMPARE(importHelperArguments(key, "/f", selected, system), arguments);
    }
};

// This macro creates no GUI application, so the tests run without a display.
QTEST_GUILESS_MAIN(ToolsUnitsTest)
#include "tst_ToolsUnits.moc"
