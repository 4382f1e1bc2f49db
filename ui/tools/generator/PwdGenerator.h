/*
 * Presents a password recipe and its latest result to QML as bindable properties of one item.
 * Recipe settings are plain members with usable starting values, while the result is a SecureText
 * that the item owns alone. The getters only read members and never reach the bridge, so bindings
 * can evaluate them freely; changes enter through the slots and the two invokable methods. QML can
 * watch password, separatorsModel and countToModel but not assign them, as these three properties
 * have no WRITE accessor.
 */
#pragma once

#include <QJsonObject>
#include <QQuickItem>
#include <QStringList>
#include <QVariantList>

#include <memory>

// Only pointers to these two classes appear below, so naming them is enough here; code that calls
// into either needs its full header.
class CommandProcessorUI;
class SecureText;
namespace Kelvra {
// Needed only as the return type of randomOptions(), which may be declared with an incomplete
// type; defining or calling that function needs the full struct.
struct PasswordGeneratorOptions;
}

// The generator screens' recipe and result. The recipe lives in the primary
// vault ("pw_recipe"), so every change is saved before a new secret is asked
// for; the secret arrives and stays in protected form.
class PwdGenerator : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(SecureText* password READ password NOTIFY passwordChanged)
    Q_PROPERTY(int generatedPasswordLength READ generatedPasswordLength WRITE setGeneratedPasswordLength NOTIFY
                   generatedPasswordLengthChanged)
    Q_PROPERTY(QString error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool isPronounceable READ isPronounceable WRITE setIsPronounceable NOTIFY isPronounceableChanged)
    Q_PROPERTY(int score READ score WRITE setScore NOTIFY scoreChanged)
    Q_PROPERTY(QString listname READ listname WRITE setListname NOTIFY listnameChanged)
    Q_PROPERTY(int words READ words WRITE setWords NOTIFY wordsChanged)
    Q_PROPERTY(bool dicewareUppercase READ dicewareUppercase WRITE setDicewareUppercase NOTIFY dicewareUppercaseChanged)
    Q_PROPERTY(bool dicewareDigits READ dicewareDigits WRITE setDicewareDigits NOTIFY dicewareDigitsChanged)
    Q_PROPERTY(int separatorIndex READ separatorIndex WRITE setSeparatorIndex NOTIFY separatorIndexChanged)
    Q_PROPERTY(QVariantList separatorsModel READ separatorsModel NOTIFY separatorsModelChanged)
    Q_PROPERTY(int length READ length WRITE setLength NOTIFY lengthChanged)
    Q_PROPERTY(bool randomUppercase READ randomUppercase WRITE setRandomUppercase NOTIFY randomUppercaseChanged)
    Q_PROPERTY(bool randomDigits READ randomDigits WRITE setRandomDigits NOTIFY randomDigitsChanged)
    Q_PROPERTY(bool symbols READ symbols WRITE setSymbols NOTIFY symbolsChanged)
    Q_PROPERTY(int uppercaseCount READ uppercaseCount WRITE setUppercaseCount NOTIFY uppercaseCountChanged)
    Q_PROPERTY(int digitsCount READ digitsCount WRITE setDigitsCount NOTIFY digitsCountChanged)
    Q_PROPERTY(int symbolsCount READ symbolsCount WRITE setSymbolsCount NOTIFY symbolsCountChanged)
    Q_PROPERTY(QString excludeChars READ excludeChars WRITE setExcludeChars NOTIFY excludeCharsChanged)
    Q_PROPERTY(int excludeLimit READ excludeLimit WRITE setExcludeLimit NOTIFY excludeLimitChanged)
    Q_PROPERTY(bool noAmbiguity READ noAmbiguity WRITE setNoAmbiguity NOTIFY noAmbiguityChanged)
    Q_PROPERTY(bool forceAll READ forceAll WRITE setForceAll NOTIFY forceAllChanged)
    Q_PROPERTY(QVariantList countToModel READ countToModel NOTIFY countToModelChanged)
    Q_PROPERTY(bool includeSymbols READ includeSymbols WRITE setIncludeSymbols NOTIFY includeSymbolsChanged)
    Q_PROPERTY(QStringList symbolsHistory READ symbolsHistory WRITE setSymbolsHistory NOTIFY symbolsHistoryChanged)
public:
    // The screens' instances use the application's bridge.
    explicit PwdGenerator(QQuickItem* parent = nullptr);
    // Takes the bridge explicitly instead of the shared default. Since both constructors accept a
    // single pointer, a bare nullptr as the only argument is ambiguous and does not compile; pass
    // a typed pointer.
    explicit PwdGenerator(CommandProcessorUI* bridge, QQuickItem* parent = nullptr);
    // Must be defined where SecureText is complete, because destroying the unique_ptr member
    // deletes the object; an inline default here would fail to compile for files that know only
    // the forward declaration.
    ~PwdGenerator() override;

    // The bridge of instances made by the screens.
    static void setDefaultBridge(CommandProcessorUI* bridge);

    // Lends the pointer without giving up ownership: callers must not delete it, and a kept copy
    // dangles as soon as password_ is replaced or the item dies. It is null while password_ is
    // empty.
    SecureText* password() const { return password_.get(); }
    // Stored apart from length(): that one is a recipe setting starting at 32, this one starts at
    // -1.
    int generatedPasswordLength() const { return generatedPasswordLength_; }
    QString error() const { return error_; }
    bool isPronounceable() const { return isPronounceable_; }
    int score() const { return score_; }
    QString listname() const { return listname_; }
    int words() const { return words_; }
    bool dicewareUppercase() const { return dicewareUppercase_; }
    bool dicewareDigits() const { return dicewareDigits_; }
    int separatorIndex() const { return separatorIndex_; }
    // Has no Q_PROPERTY, so QML cannot bind to it and works with separatorIndex and
    // separatorsModel instead; only C++ callers see this string.
    QString separators() const { return separators_; }
    QVariantList separatorsModel() const { return separatorsModel_; }
    int length() const { return length_; }
    bool randomUppercase() const { return randomUppercase_; }
    bool randomDigits() const { return randomDigits_; }
    bool symbols() const { return symbols_; }
    int uppercaseCount() const { return uppercaseCount_; }
    int digitsCount() const { return digitsCount_; }
    int symbolsCount() const { return symbolsCount_; }
    QString excludeChars() const { return excludeChars_; }
    int excludeLimit() const { return excludeLimit_; }
    bool noAmbiguity() const { return noAmbiguity_; }
    bool forceAll() const { return forceAll_; }
    QVariantList countToModel() const { return countToModel_; }
    bool includeSymbols() const { return includeSymbols_; }
    QStringList symbolsHistory() const { return symbolsHistory_; }

    // Takes no arguments and returns nothing, so a caller in QML learns the outcome only from the
    // properties and their change signals.
    Q_INVOKABLE void generatePassword();
    Q_INVOKABLE void reset();

signals:
    void passwordChanged(SecureText* password);
    void errorChanged(QString error);
    void isPronounceableChanged(bool isPronounceable);
    void scoreChanged(int score);
    void listnameChanged(QString listname);
    void wordsChanged(int words);
    void separatorIndexChanged(int separatorIndex);
    void separatorsModelChanged(QVariantList separatorsModel);
    void dicewareUppercaseChanged(bool dicewareUppercase);
    void dicewareDigitsChanged(bool dicewareDigits);
    void lengthChanged(int length);
    void generatedPasswordLengthChanged(int generatedPasswordLength);
    void randomUppercaseChanged(bool randomUppercase);
    void randomDigitsChanged(bool randomDigits);
    void symbolsChanged(bool symbols);
    void uppercaseCountChanged(int uppercaseCount);
    void digitsCountChanged(int digitsCount);
    void symbolsCountChanged(int symbolsCount);
    void excludeCharsChanged(QString excludeChars);
    void excludeLimitChanged(int excludeLimit);
    void noAmbiguityChanged(bool noAmbiguity);
    void countToModelChanged(QVariantList countToModel);
    void forceAllChanged(bool forceAll);
    void includeSymbolsChanged(bool includeSymbols);
    void symbolsHistoryChanged(QStringList symbolsHistory);

public slots:
    void setError(const QString& error);
    void setIsPronounceable(bool value);
    void setScore(int score);
    void setListname(const QString& value);
    void setWords(int value);
    void setSeparatorIndex(int value);
    void setDicewareUppercase(bool value);
    void setDicewareDigits(bool value);
    void setLength(int value);
    void setGeneratedPasswordLength(int value);
    void setRandomUppercase(bool value);
    void setRandomDigits(bool value);
    void setSymbols(bool value);
    void setUppercaseCount(int value);
    void setDigitsCount(int value);
    void setSymbolsCount(int value);
    void setExcludeChars(const QString& value);
    void setExcludeLimit(int value);
    void setNoAmbiguity(bool value);
    void setForceAll(bool value);
    void setIncludeSymbols(bool value);
    void setSymbolsHistory(const QStringList& value);
    // Takes one text, unlike setSymbolsHistory() above, which takes the whole list and is the
    // WRITE accessor of the symbolsHistory property. The names differ by one letter, so check
    // which one a call means.
    void setSymbolHistory(const QString& text);

private:
    void setDefaults();
    void loadRecipe();
    // The result matters to changeRecipe(), which generates only after a successful save.
    bool saveRecipe();
    // Both builders are const and return a fresh object by value, so a caller can alter what it
    // gets without touching the item's settings.
    QJsonObject recipe() const;
    QJsonObject options() const;
    void applyGenerated(const QJsonObject& generated);
    void showRandomFailure();
    Kelvra::PasswordGeneratorOptions randomOptions() const;
    bool randomRecipeCannotSucceed() const;
    // Stores a recipe value; on a change: signal, save, and generate when saved.
    template <typename T, typename Signal>
    void changeRecipe(T& member, const T& value, Signal signal);

    // Not owned: the bridge has to stay valid for as long as the item uses it.
    CommandProcessorUI* bridge_;
    std::unique_ptr<SecureText> password_;
    // Starts at -1, which no real length can be, so "no result yet" stays distinct from an empty
    // result of length 0.
    int generatedPasswordLength_ = -1;
    QString error_;
    bool isPronounceable_ = true;
    // Starts at -1 as well, which keeps an unset score apart from a score of 0.
    int score_ = -1;
    QString listname_;
    int words_ = 6;
    // Without a change signal of its own, a new value here goes unnoticed by QML unless another
    // property announces it.
    QString separators_ = "-";
    int separatorIndex_ = 3;
    // Separate from randomUppercase_ and randomDigits_, so setting one pair leaves the other
    // alone. The starting values differ too: false for this pair, true for the random one.
    bool dicewareUppercase_ = false;
    bool dicewareDigits_ = false;
    // Private working data with neither getter nor property; separatorsModel_ is the list that QML
    // receives.
    QVariantList separatorCharacters_;
    QVariantList separatorsModel_;
    int length_ = 32;
    bool randomUppercase_ = true;
    bool randomDigits_ = true;
    bool symbols_ = true;
    // The three counts start at 1 each, 3 in total against a length of 32. They are independent
    // plain ints, so the types themselves keep neither their sum within the length nor their
    // values above zero.
    int uppercaseCount_ = 1;
    int digitsCount_ = 1;
    int symbolsCount_ = 1;
    QString excludeChars_;
    int excludeLimit_ = 25;
    bool noAmbiguity_ = false;
    QVariantList countToModel_;
    bool forceAll_ = false;
    // A different setting from symbols_, with its own property and signal; symbols_ starts true
    // and this one false.
    bool includeSymbols_ = false;
    QStringList symbolsHistory_;
};
