/*
 * Checks how PwdGenerator turns a changed setting into commands and their answers into a password,
 * score, length and error. A setter saves the recipe and, if the save is accepted, asks for a new
 * password; the answers have arrived by the time the setter returns, so the tests check at once
 * without waiting. Construction already loads the recipe and generates once, so counts start at
 * one and a refusal is scripted after the generator is built. Each test gets a fresh scripted core
 * from init(), and one test runs against the real core instead.
 */
#include "CoreGenerator.h"
#include "CoreRefusal.h"
#include "RealCore.h"
#include "ScriptedToolsCore.h"

#include "tools/generator/PwdGenerator.h"

#include "unlock/secret/SecureText.h"

#include "generator/RandomPasswordRecipe.h"

#include <QJsonArray>
#include <QtTest>

// The generator controller over a scripted core: what it saves, what it asks
// to generate and how it shows the answer.
class PwdGeneratorTest : public QObject {
    Q_OBJECT
    std::unique_ptr<ScriptedTools> tools;
    // Read when a save arrives, so a test can turn refusal on after construction.
    bool saveAccepted = true;
    // Numbers the answers, so a second passphrase differs from the first: "word1-word1", then
    // "word2-word2".
    int generated = 0;

    // Needs at least one generate command to have been sent; building a generator is enough.
    QJsonObject lastOptions() const
    {
        return tools->core->commands("generator/generate").last().data().value("options").toObject();
    }
    QJsonObject lastRecipe() const
    {
        return tools->core->commands("generator/update_recipe").last().data().value("recipe").toObject();
    }
    int count(const char* typeAction) const { return tools->core->commands(typeAction).size(); }

private slots:
    // Qt Test calls this before each test and each data row, so no commands or replaced replies
    // carry over.
    void init()
    {
        tools = std::make_unique<ScriptedTools>();
        saveAccepted = true;
        generated = 0;
        tools->core->reply("generator/update_recipe", [this](const ScriptedToolsCore::Command&) {
            return saveAccepted ? QJsonObject{{"success", true}} : coreRefusal();
        });
        // A passphrase of the asked word count, or a random password of the asked length.
        tools->core->reply("generator/generate", [this](const ScriptedToolsCore::Command& command) {
            const QJsonObject options = command.data().value("options").toObject();
            ++generated;
            QString secret;
            // The words of one passphrase are all the same: six words joined by "-" in the first
            // answer read "word1-word1-word1-word1-word1-word1".
            if (options.value("diceware").toBool()) {
                QStringList words;
                for (int i = 0; i < options.value("nwords").toInt(); ++i)
                    words << QString("word%1").arg(generated);
                secret = words.join(options.value("separators").toString());
            } else {
                secret = QString(options.value("length").toInt(), 'x');
            }
            // As the core does, only a random password comes with its length.
            QJsonObject generatedReply{{"password", "enc:" + secret}, {"strength", QJsonObject{{"score", 3}}}};
            if (!options.value("diceware").toBool())
                generatedReply.insert("length", secret.size());
            return QJsonObject{
                {"success", true},
                {"generated", CoreGenerator::generated(generatedReply, options.value("diceware").toBool())}};
        });
    }
    void cleanup() { tools.reset(); }

    void freshInstallationStartsWithSixHyphenatedWords()
    {
        PwdGenerator generator(&tools->bridge);
        QVERIFY(generator.isPronounceable());
        QCOMPARE(generator.words(), 6);
        // Index 3 is the hyphen, as the separator sent below shows.
        QCOMPARE(generator.separatorIndex(), 3);
        QVERIFY(!generator.dicewareUppercase());
        QVERIFY(!generator.dicewareDigits());
        QCOMPARE(count("generator/get_recipe"), 1);
        // Starting from the defaults does not write them back.
        QCOMPARE(count("generator/update_recipe"), 0);
        const QJsonObject options = lastOptions();
        QCOMPARE(options.value("diceware").toBool(), true);
        QCOMPARE(options.value("separators").toString(), QString("-"));
        QCOMPARE(options.value("uppercase").toBool(), false);
        // The number 1 in each word shows that this is the first answer.
        QCOMPARE(generator.password()->text(), QString("word1-word1-word1-word1-word1-word1"));
        // The reply to a passphrase has no length, so the generator has to work it out from the
        // text: six words of 5 characters and 5 hyphens make 35.
        QCOMPARE(generator.generatedPasswordLength(), generator.password()->text().size());
        QCOMPARE(generator.score(), 3);
        // Only the protected form is held.
        QVERIFY(generator.password()->data().startsWith("enc:"));
    }

    void aChangedSettingSavesThenGenerates()
    {
        PwdGenerator generator(&tools->bridge);
        // Attached after construction, so the first password is not counted.
        QSignalSpy passwordSpy(&generator, &PwdGenerator::passwordChanged);
        generator.setWords(7);
        QCOMPARE(count("generator/update_recipe"), 1);
        QCOMPARE(lastRecipe().value("nwords").toInt(), 7);
        QCOMPARE(lastOptions().value("nwords").toInt(), 7);
        QCOMPARE(passwordSpy.count(), 1);
        // Setting the value it already has neither saves nor announces a password.
        generator.setWords(7);
        QCOMPARE(count("generator/update_recipe"), 1);
        QCOMPARE(passwordSpy.count(), 1);
    }

    void aRefusedSaveKeepsThePassword()
    {
        PwdGenerator generator(&tools->bridge);
        const QString before = generator.password()->text();
        saveAccepted = false;
        // The new word count stays in the generator although the core refused to save it, but no
        // password is asked for. The one generate command is the one from construction.
        generator.setWords(9);
        QCOMPARE(generator.words(), 9);
        QCOMPARE(generator.password()->text(), before);
        QCOMPARE(count("generator/generate"), 1);
    }

    void aFailedGenerationChangesNothing()
    {
        PwdGenerator generator(&tools->bridge);
        const QString before = generator.password()->text();
        // The core refuses a passphrase of fewer than two words.
        tools->core->reply("generator/generate", coreRefusal());
        // The save goes through and the generation is refused. For a passphrase this leaves
        // password, error and score alone, unlike the random recipe in the next test, whose
        // refusal sets a message and -1.
        generator.setWords(1);
        QCOMPARE(generator.password()->text(), before);
        QCOMPARE(generator.error(), QString());
        QCOMPARE(generator.score(), 3);
    }

    void countsAboveTheLengthShowTheLengthMessage()
    {
        PwdGenerator generator(&tools->bridge);
        generator.setIsPronounceable(false);
        // Four characters hold the one digit, symbol and capital asked for.
        generator.setLength(4);
        QVERIFY(generator.error().isEmpty());
        QCOMPARE(generator.generatedPasswordLength(), 4);
        // The core refuses a recipe that cannot be met.
        tools->core->reply("generator/generate", coreRefusal("", -1));
        // Four capitals, one digit and one symbol make 6 characters, more than the length of 4.
        // The scripted core does not work this out; it answers with the refusal set above.
        generator.setUppercaseCount(4);
        QCOMPARE(generator.error(), QString("Password length is shorter than specified counts."));
        QCOMPARE(generator.score(), -1);
        QCOMPARE(generator.generatedPasswordLength(), -1);
        // A further recipe that cannot be met reads the same.
        generator.setUppercaseCount(5);
        QCOMPARE(generator.error(), QString("Password length is shorter than specified counts."));
        QCOMPARE(generator.score(), -1);
    }

    // The symbols the core draws from, less those a row takes away.
    static QString coreSymbolsWithout(const char* removed)
    {
        // Works on a copy, since removeCharsIn() changes the string it is given. The tests use the
        // result as the text to exclude, so the characters passed in are the ones left to draw
        // from; passing "" excludes the whole set.
        std::string set = Kelvra::kSymbolChars;
        Kelvra::removeCharsIn(set, removed);
        return QString::fromStdString(set);
    }

    // The core refuses a recipe whose symbol set is emptied, and that refusal
    // reads as the recipe's failure; a set with a symbol left is met.
    void anEmptiedSymbolSetShowsTheFailure_data()
    {
        QTest::addColumn<bool>("include");
        QTest::addColumn<QString>("symbolText");
        QTest::addColumn<bool>("noAmbiguity");
        QTest::addColumn<bool>("symbols");
        QTest::addColumn<bool>("failure");
        QTest::newRow("every symbol excluded") << false << coreSymbolsWithout("") << false << true << true;
        QTest::newRow("all but the ambiguous excluded, ambiguity left out")
            << false << coreSymbolsWithout(Kelvra::AMBIGUOUS_CHARS) << true << true << true;
        // Everything but "~" is excluded, which still leaves a symbol to draw.
        QTest::newRow("one symbol left") << false << coreSymbolsWithout("~") << false << true << false;
        QTest::newRow("include text") << true << "#" << true << true << false;
        // The same text as in the first row, but with symbols off no symbol is needed, so an
        // emptied set does no harm.
        QTest::newRow("symbols off") << false << coreSymbolsWithout("") << false << false << false;
    }
    void anEmptiedSymbolSetShowsTheFailure()
    {
        QFETCH(bool, include);
        QFETCH(QString, symbolText);
        QFETCH(bool, noAmbiguity);
        QFETCH(bool, symbols);
        QFETCH(bool, failure);
        PwdGenerator generator(&tools->bridge);
        generator.setIsPronounceable(false);
        // 32 is the default length of a random password.
        QCOMPARE(generator.generatedPasswordLength(), 32);
        generator.setSymbols(symbols);
        generator.setIncludeSymbols(include);
        generator.setNoAmbiguity(noAmbiguity);
        // The refusal is put in place just before the last setter, so the earlier ones still
        // generate normally. The row decides whether it comes; the scripted core does not look at
        // the symbol set.
        if (failure)
            tools->core->reply("generator/generate", coreRefusal("", -1));
        // Holds the text for both modes: setIncludeSymbols() decides whether it is sent as symbols
        // to include or to exclude.
        generator.setExcludeChars(symbolText);
        QCOMPARE(generator.error().isEmpty(), !failure);
        QCOMPARE(generator.generatedPasswordLength(), failure ? -1 : 32);
        QCOMPARE(generator.score(), failure ? -1 : 3);
    }

    // The program's own core refuses a random recipe without symbols to draw.
    void theCoresRefusalOfAnEmptySetIsShown()
    {
        RealCore core;
        QVERIFY(core.start());
        {
            // The inner block destroys the generator before the core behind its bridge is stopped.
            PwdGenerator generator(core.bridge.get());
            generator.setIsPronounceable(false);
            QCOMPARE(generator.generatedPasswordLength(), 32);
            QVERIFY(generator.error().isEmpty());
            generator.setNoAmbiguity(true);
            // The ambiguous symbols are already left out, and this excludes the others, so nothing
            // remains to draw from.
            generator.setExcludeChars(coreSymbolsWithout(Kelvra::AMBIGUOUS_CHARS));
            QCOMPARE(generator.error(), QString("Password length is shorter than specified counts."));
            QCOMPARE(generator.generatedPasswordLength(), -1);
            // Without symbols the same exclusion no longer matters: the next generation succeeds
            // and clears the message.
            generator.setSymbols(false);
            QVERIFY(generator.error().isEmpty());
            QCOMPARE(generator.password()->text().size(), 32);
        }
        core.stop();
    }

    void randomOptionsSplitTheSymbolText_data()
    {
        QTest::addColumn<bool>("include");
        // These two columns hold the expected options, not input; QTEST looks them up by name.
        QTest::addColumn<QString>("excludeChars");
        QTest::addColumn<QString>("includeChars");
        QTest::newRow("exclude") << false << "#$"
                                 << "";
        QTest::newRow("include") << true << ""
                                 << "#$";
    }
    void randomOptionsSplitTheSymbolText()
    {
        QFETCH(bool, include);
        PwdGenerator generator(&tools->bridge);
        generator.setIsPronounceable(false);
        generator.setIncludeSymbols(include);
        // The same call in both rows. The text must land in one option and leave the other empty,
        // with isExcludeChar telling which.
        generator.setExcludeChars("#$");
        const QJsonObject options = lastOptions();
        QCOMPARE(options.value("diceware").toBool(), false);
        QTEST(options.value("excludeChars").toString(), "excludeChars");
        QTEST(options.value("includeChars").toString(), "includeChars");
        QCOMPARE(options.value("isExcludeChar").toBool(), !include);
        QCOMPARE(options.value("norepeat").toBool(), false);
        // A random recipe sends no word count at all.
        QVERIFY(!options.contains("nwords"));
        QCOMPARE(generator.password()->text(), QString(32, 'x'));
        QCOMPARE(generator.generatedPasswordLength(), 32);
    }

    void separatorIndexPicksTheSeparator()
    {
        PwdGenerator generator(&tools->bridge);
        generator.setSeparatorIndex(5);
        // The character itself is sent and saved, not its index.
        QCOMPARE(lastOptions().value("separators").toString(), QString(" "));
        QCOMPARE(lastRecipe().value("separators").toString(), QString(" "));
        QVERIFY(generator.password()->text().contains(' '));
        // An index without a separator is ignored, and the earlier choice stays.
        generator.setSeparatorIndex(7);
        QCOMPARE(generator.separatorIndex(), 5);
    }

    void savedRecipeIsLoaded()
    {
        // Has to be set before the generator is built, because the constructor loads the recipe.
        tools->core->reply("generator/get_recipe",
                           QJsonObject{{"success", true},
                                       {"recipe", CoreGenerator::recipe(QJsonObject{{"diceware", false},
                                                                                    {"nwords", 0},
                                                                                    {"separators", "+"},
                                                                                    {"length", 20},
                                                                                    {"excludeChars", ""},
                                                                                    {"includeChars", "%&"},
                                                                                    {"isExcludeChar", false},
                                                                                    {"symbolsHistory", "%&a!!a"}})}});
        PwdGenerator generator(&tools->bridge);
        QVERIFY(!generator.isPronounceable());
        // A saved word count of 0 is not taken over; the default of 6 stays.
        QCOMPARE(generator.words(), 6);
        QCOMPARE(generator.separators(), QString("+"));
        // "+" is not among the separators to pick from, so the index is -1 while the separator
        // itself is kept.
        QCOMPARE(generator.separatorIndex(), -1);
        QCOMPARE(generator.length(), 20);
        // With isExcludeChar false, the symbol text is taken from includeChars, although the
        // getter is named for excluding.
        QCOMPARE(generator.excludeChars(), QString("%&"));
        QVERIFY(generator.includeSymbols());
        // The history is saved as one string with the letter a between entries. "%&a!!a" splits
        // into "%&" and "!!", and the empty piece after the last a is dropped.
        QCOMPARE(generator.symbolsHistory(), (QStringList{"%&", "!!"}));
        QCOMPARE(lastOptions().value("length").toInt(), 20);
    }

    void symbolHistoryKeepsFiveNewestFirst()
    {
        PwdGenerator generator(&tools->bridge);
        for (const char* text : {"!", "@", "#", "$", "%"})
            generator.setSymbolHistory(text);
        QCOMPARE(generator.symbolsHistory(), (QStringList{"%", "$", "#", "@", "!"}));
        // A sixth entry pushes out the oldest, "!".
        generator.setSymbolHistory("^");
        QCOMPARE(generator.symbolsHistory(), (QStringList{"^", "%", "$", "#", "@"}));
        // A text already in the list moves to the front instead of appearing twice, so nothing is
        // pushed out.
        generator.setSymbolHistory("#");
        QCOMPARE(generator.symbolsHistory(), (QStringList{"#", "^", "%", "$", "@"}));
        QCOMPARE(lastRecipe().value("symbolsHistory").toString(), QString("#a^a%a$a@"));
        const int saves = count("generator/update_recipe");
        const int generations = count("generator/generate");
        // An empty text still saves the recipe but must not replace the password.
        generator.setSymbolHistory("");
        QCOMPARE(count("generator/update_recipe"), saves + 1);
        QCOMPARE(count("generator/generate"), generations);
    }

    void resetWritesTheDefaultsAndAnnouncesThem()
    {
        PwdGenerator generator(&tools->bridge);
        generator.setIsPronounceable(false);
        generator.setLength(50);
        // Attached after the two changes above, so the counts below come from reset() alone.
        QSignalSpy lengthSpy(&generator, &PwdGenerator::lengthChanged);
        QSignalSpy modeSpy(&generator, &PwdGenerator::isPronounceableChanged);
        generator.reset();
        QCOMPARE(lengthSpy.count(), 1);
        QCOMPARE(modeSpy.count(), 1);
        QVERIFY(generator.isPronounceable());
        QCOMPARE(generator.length(), 32);
        // The defaults are also saved and used at once: the last recipe has the length 32 again,
        // and the last generate command asks for a passphrase.
        QCOMPARE(lastRecipe().value("length").toInt(), 32);
        QCOMPARE(lastOptions().value("diceware").toBool(), true);
    }
};

QTEST_MAIN(PwdGeneratorTest)
#include "tst_PwdGenerator.moc"
