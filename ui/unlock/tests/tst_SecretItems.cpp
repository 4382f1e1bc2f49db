#include "FakeBridge.h"

#include "unlock/secret/PasswordValidator.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureInput.h"
#include "unlock/secret/SecureText.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A password field as the validator sees it: its cursor and selection before
// each edit, its text and cursor after it.
struct Field {
    PasswordValidator validator;
    QString text;

    // Must come before the edit. The validator is given just the new text and the new cursor, so
    // this is how it learns what was selected and where the caret stood.
    void place(int cursor, int selectionStart, int selectionEnd)
    {
        validator.secureInput()->setCaret({cursor, selectionStart, selectionEnd});
    }
    void selectAll() { place(text.size(), 0, text.size()); }
    // Without a position the text goes to the end. With four characters in the field, type("X", 2)
    // reports the caret at 2, builds a text of five and passes 3 as the new cursor.
    bool type(const QString& typed, int at = -1)
    {
        QString next = text;
        const int cursor = at < 0 ? text.size() : at;
        place(cursor, cursor, cursor);
        next.insert(cursor, typed);
        return edit(next, cursor + typed.size());
    }
    // Delete pressed `count` times at `from`.
    bool erase(int from, int count)
    {
        // Delete leaves the cursor where it was, so `from` is the position both before and after
        // the edit, with nothing selected.
        place(from, from, from);
        QString next = text;
        next.remove(from, count);
        return edit(next, from);
    }
    // On four characters, replaceSelection(1, 3, "Z") takes out two, puts in one, and passes a
    // text of three with the cursor at 2.
    bool replaceSelection(int from, int to, const QString& typed)
    {
        place(to, from, to);
        QString next = text;
        next.replace(from, to - from, typed);
        return edit(next, from + typed.size());
    }
    // validate() rewrites the text and cursor it is given, so both are taken by value, and the
    // rewritten text becomes the field's. On a refusal the field keeps its old text.
    bool edit(QString next, int cursor)
    {
        if (validator.validate(next, cursor) != QValidator::Acceptable)
            return false;
        text = next;
        return true;
    }
    QString secret() const { return validator.getTextInString(); }
};

} // namespace

class SecretItemsTest : public QObject {
    Q_OBJECT
    FakeBridge fake;

private slots:
    void initTestCase() { ProtectedText::setBridge(&fake.bridge); }
    void cleanupTestCase() { ProtectedText::setBridge(nullptr); }
    // Runs before every test and every data row, so a fixed random source set by one of them does
    // not reach the next.
    void init() { ProtectedText::setRandomSource(nullptr); }

    void typedTextStaysInTheBufferAndTheFieldShowsStandIns()
    {
        Field field;
        QVERIFY(field.type("a") && field.type("b") && field.type("c"));
        QCOMPARE(field.secret(), QString("abc"));
        QCOMPARE(field.validator.secureInput()->length(), 3);
        QCOMPARE(field.text.size(), 3);
        for (const QChar c : field.text)
            QVERIFY(c.unicode() >= 32 && c.unicode() <= 126);
        QVERIFY(field.text != "abc" || field.text.isEmpty());
        // Deleting the last character, then the middle one, leaves the first.
        QVERIFY(field.erase(2, 1) && field.erase(1, 1));
        QCOMPARE(field.secret(), QString("a"));
    }

    // Backspace takes a whole surrogate pair from the field: its stand-ins are a pair too.
    void aSurrogatePairStandsInForASurrogatePair()
    {
        Field field;
        QVERIFY(field.type(QStringLiteral("a\U0001F600b")));
        QCOMPARE(field.text.size(), 4);
        QVERIFY(field.text.at(0).unicode() >= 32 && field.text.at(0).unicode() <= 126);
        QVERIFY(field.text.at(1).isHighSurrogate() && field.text.at(2).isLowSurrogate());
        QVERIFY(field.text.at(3).unicode() >= 32 && field.text.at(3).unicode() <= 126);
        QCOMPARE(field.secret(), QStringLiteral("a\U0001F600b"));
    }

    // Edits anywhere in the field change the secret exactly as they change what was typed.
    void editsAnywhereKeepTheSecretEqualToWhatWasTyped_data()
    {
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("step");
        QTest::newRow("insert in the middle") << "abXcd" << 0;
        QTest::newRow("insert at the start") << "Xabcd" << 1;
        QTest::newRow("delete in the middle") << "acd" << 2;
        QTest::newRow("paste in the middle") << "abPASTEcd" << 3;
        QTest::newRow("replace part of the text") << "aZd" << 4;
        QTest::newRow("replace with the stand-in's letter") << "aZd" << 5;
        QTest::newRow("replace one character with its stand-in's letter") << "aZcd" << 6;
    }
    void editsAnywhereKeepTheSecretEqualToWhatWasTyped()
    {
        QFETCH(QString, expected);
        QFETCH(int, step);
        // Stand-ins all "Z": typing "Z" over a selection looks, from the texts alone,
        // like a deletion after it; the reported selection tells the two apart.
        if (step >= 5)
            ProtectedText::setRandomSource([] { return 'Z' - 32; });
        Field field;
        QVERIFY(field.type("abcd"));
        switch (step) {
        case 0:
            QVERIFY(field.type("X", 2));
            break;
        case 1:
            QVERIFY(field.type("X", 0));
            break;
        case 2:
            QVERIFY(field.erase(1, 1));
            break;
        case 3:
            QVERIFY(field.type("PASTE", 2));
            break;
        case 4:
            QVERIFY(field.replaceSelection(1, 3, "Z"));
            break;
        case 5:
            // The field goes from "ZZZZ" to "ZZZ" with the cursor at 2, just as if one character
            // after the cursor had been deleted. Only the reported selection from 1 to 3 leads to
            // "aZd".
            QVERIFY(field.replaceSelection(1, 3, "Z"));
            break;
        case 6:
            // The field's text comes out as it was: only the caret tells the edit.
            QVERIFY(field.replaceSelection(1, 2, "Z"));
            break;
        }
        QCOMPARE(field.secret(), expected);
        QCOMPARE(field.text.size(), expected.size());
    }

    void editTheBufferCannotExplainIsRefused()
    {
        Field field;
        QVERIFY(field.type("abcd"));
        // The cursor claims an insertion whose tail does not match the text before.
        QString odd = "zzzzz";
        int cursor = 1;
        QCOMPARE(field.validator.validate(odd, cursor), QValidator::Invalid);
        // A refused edit must leave the buffer whole, not partly changed.
        QCOMPARE(field.secret(), QString("abcd"));
    }

    void selectAllThenTypeReplacesEverything()
    {
        Field field;
        QVERIFY(field.type("secret"));
        QSignalSpy reset(&field.validator, &PasswordValidator::resetSelectedAll);
        field.validator.setSelectedAll(true);
        field.selectAll();
        QVERIFY(field.edit("x", 1));
        QCOMPARE(field.secret(), QString("x"));
        // The signal is expected once, for the edit that used up the select-all mark.
        QCOMPARE(reset.count(), 1);
    }

    void visibleFieldTextIsTheSecretAndStaysUntouched()
    {
        Field field;
        field.validator.setPasswordVisible(true);
        QVERIFY(field.edit("shown", 5));
        QCOMPARE(field.text, QString("shown"));
        QCOMPARE(field.secret(), QString("shown"));
        // Hidden again, the field shows stand-ins in place of the clear text, and
        // an edit in the middle still tracks.
        field.validator.setPasswordVisible(false);
        field.text = field.validator.standIns();
        QCOMPARE(field.text.size(), 5);
        QVERIFY(field.type("X", 2));
        QCOMPARE(field.secret(), QString("shXown"));
        QCOMPARE(field.text.size(), 6);
    }

    void byPassKeepsEverythingOutOfTheBuffer()
    {
        Field field;
        field.validator.setByPass(true);
        QVERIFY(field.type("abc"));
        QCOMPARE(field.text, QString("abc"));
        // With bypass on, the typed text stays readable in the field and none of it may reach the
        // secret buffer.
        QCOMPARE(field.validator.secureInput()->length(), 0);
    }

    void failingRandomSourceGivesExclamationMarks()
    {
        ProtectedText::setRandomSource([] { return -5; });
        Field field;
        QVERIFY(field.type("pw"));
        QCOMPARE(field.text, QString("!!"));
        QCOMPARE(field.secret(), QString("pw"));
    }

    void inputDigestsProtectedTextAndComparison()
    {
        Field pin;
        QVERIFY(pin.type("1234"));
        QCOMPARE(pin.validator.secureInput()->sha1Hex(), QString("7110eda4d09e062aa5e4a390b0a572ac0d2c0220"));
        // The fake bridge's protected form is "enc:" and the hex of the bytes, so "1234" becomes
        // "enc:31323334".
        QCOMPARE(pin.validator.getEncPassword(), QString("enc:") + QByteArray("1234").toHex());
        Field same;
        // Typed in two pieces, to show that equals() compares the contents and not how they were
        // entered.
        QVERIFY(same.type("12") && same.type("34"));
        QVERIFY(pin.validator.secureInput()->equals(*same.validator.secureInput()));

        SecureInput empty;
        // An empty input gives an empty string, not the digest of zero bytes.
        QCOMPARE(empty.sha1Hex(), QString());
        QCOMPARE(empty.protectedText(), QString());
        QSignalSpy length(&empty, &SecureInput::lengthChanged);
        empty.setData(QString("enc:") + QByteArray("pw").toHex());
        QCOMPARE(empty.plainText(), QString("pw"));
        empty.setData("");
        QCOMPARE(empty.length(), 0);
        // One signal for the length going from 0 to 2, one for going back to 0.
        QCOMPARE(length.count(), 2);
        QCOMPARE(length.last().at(0).toInt(), 0);
    }

    void readOnlyTextNeverAnnouncesThePlainSecret()
    {
        const QString stored = QString("enc:") + QByteArray("hunter2").toHex();
        SecureText shown;
        shown.setReadOnly(true);
        QSignalSpy text(&shown, &SecureText::textChanged);
        QSignalSpy length(&shown, &SecureText::lengthChanged);
        shown.setData(stored);
        // While read-only, the new text is made known by its length alone, since textChanged would
        // carry the secret to every listener.
        QCOMPARE(text.count(), 0);
        QCOMPARE(length.count(), 1);
        QCOMPARE(shown.length(), 7);
        QCOMPARE(shown.at(0), QString("h"));
        QCOMPARE(shown.at(6), QString("2"));
        // The seven characters have indexes 0 to 6; one past the end gives an empty string.
        QCOMPARE(shown.at(7), QString());
        // The same protected text again changes nothing; setText is refused while read-only.
        shown.setData(stored);
        QCOMPARE(length.count(), 1);
        shown.setText("other");
        QCOMPARE(shown.text(), QString("hunter2"));

        SecureText copied;
        QSignalSpy copiedText(&copied, &SecureText::textChanged);
        copied.setData(stored);
        // Without read-only, the same data does announce the plain text.
        QCOMPARE(copiedText.count(), 1);
        QCOMPARE(copiedText.first().at(0).toString(), QString("hunter2"));

        SecureText empty;
        QCOMPARE(empty.data(), QString());
        empty.setText("abc");
        QCOMPARE(empty.data(), QString("enc:") + QByteArray("abc").toHex());
    }

    void replacingTheValidatorsInputDeletesTheOldOneLater()
    {
        PasswordValidator validator;
        // A QPointer turns null when its object is destroyed, which lets the test see when the old
        // input goes.
        QPointer<SecureInput> first = validator.secureInput();
        QSignalSpy changed(&validator, &PasswordValidator::secureInputChanged);
        auto* second = new SecureInput;
        validator.setSecureInput(second);
        // Setting the input already in use must neither signal again nor schedule it for deletion.
        validator.setSecureInput(second);
        QCOMPARE(changed.count(), 1);
        QVERIFY(first);
        // No event loop runs inside this test, so deletions put off with deleteLater() have to be
        // delivered by hand. Until then the old input must stay valid for code that still holds
        // it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
    }
};

QTEST_MAIN(SecretItemsTest)
#include "tst_SecretItems.moc"
