/*
 * Keeps the password recipe of the generator screen, stores it through the bridge and has the core
 * make passwords from it. Construction sets defaults, lays the saved recipe over them, then
 * generates. Recipe setters go through changeRecipe(), which stores, signals, saves and, if the
 * save succeeded, generates anew; result setters use storeValue(), which only stores and signals.
 * applyGenerated() turns a reply into password, score, length and error. isPronounceable_ decides
 * whether the diceware or the random settings are sent.
 */
#include "tools/generator/PwdGenerator.h"

#include "unlock/secret/SecureText.h"

#include "shell/bridge/CommandProcessorUI.h"

#include "generator/RandomPasswordRecipe.h"

#include <QPointer>
#include <QQmlEngine>

namespace {

QPointer<CommandProcessorUI> gDefaultBridge;

// The history is kept as one text; symbol texts never hold a letter.
const QString kHistoryJoin = QStringLiteral("a");
// Only marked for translation here; tr() looks it up when the error is shown.
const char* const kRandomFailure =
    QT_TRANSLATE_NOOP("PwdGenerator", "Password length is shorter than specified counts.");
constexpr int kMaxSymbolTexts = 5;

QJsonObject generatorCommand(const char* action, const QJsonObject& data = {})
{
    return {{"action", action}, {"type", "generator"}, {"data", data}};
}

// A reply without a boolean "success", such as an empty object, counts as a failure.
bool succeeded(const QJsonObject& reply) { return reply.value("success").toBool(); }

} // namespace

void PwdGenerator::setDefaultBridge(CommandProcessorUI* bridge) { gDefaultBridge = bridge; }

PwdGenerator::PwdGenerator(QQuickItem* parent) : PwdGenerator(gDefaultBridge.data(), parent) {}

PwdGenerator::PwdGenerator(CommandProcessorUI* bridge, QQuickItem* parent)
    : QQuickItem(parent), bridge_(bridge), password_(std::make_unique<SecureText>())
{
    // Runs parallel to separatorsModel_: index 3 is "-" here and "Hyphen" there. A change to one
    // list needs the same change in the other, and separatorIndex_ in setDefaults() must still
    // point at "-".
    separatorCharacters_ = {",", "$", "#", "-", ".", " ", "_"};
    separatorsModel_ = {tr("Comma"),  tr("Dollar"), tr("Hash"),      tr("Hyphen"),
                        tr("Period"), tr("Space"),  tr("Underscore")};
    countToModel_ = {tr("Minimum"), tr("Exactly")};
    // The unique_ptr owns the object; explicit C++ ownership keeps the QML engine from collecting
    // it as well.
    QQmlEngine::setObjectOwnership(password_.get(), QQmlEngine::CppOwnership);
    // Defaults come first because loadRecipe() returns early without a bridge or a successful
    // reply and then leaves them standing.
    setDefaults();
    loadRecipe();
    generatePassword();
}

PwdGenerator::~PwdGenerator() = default;

// Writes the members without signals, so reset() has to announce them itself. A length or score of
// -1 means there is no result.
void PwdGenerator::setDefaults()
{
    generatedPasswordLength_ = -1;
    error_.clear();
    isPronounceable_ = true;
    score_ = -1;
    listname_.clear();
    words_ = 6;
    separators_ = "-";
    separatorIndex_ = 3;
    dicewareUppercase_ = false;
    dicewareDigits_ = false;
    length_ = 32;
    randomUppercase_ = true;
    randomDigits_ = true;
    symbols_ = true;
    uppercaseCount_ = 1;
    digitsCount_ = 1;
    symbolsCount_ = 1;
    excludeChars_.clear();
    excludeLimit_ = 25;
    noAmbiguity_ = false;
    forceAll_ = false;
    includeSymbols_ = false;
    symbolsHistory_.clear();
}

// Loading happens while the object is made: only the separator index is announced.
void PwdGenerator::loadRecipe()
{
    if (!bridge_)
        return;
    const QJsonObject reply = bridge_->sendCommand(generatorCommand("get_recipe"));
    if (!succeeded(reply))
        return;
    const QJsonObject saved = reply.value("recipe").toObject();
    isPronounceable_ = saved.value("diceware").toBool(true);
    // The argument of toInt() stands in only for an absent or non-numeric entry. A stored 0 gets
    // through and needs the test below, as does an empty separator further down.
    words_ = saved.value("nwords").toInt(6);
    if (words_ == 0)
        words_ = 6;
    dicewareDigits_ = saved.value("d_digits").toBool(false);
    dicewareUppercase_ = saved.value("uppercase").toBool(false);
    separators_ = saved.value("separators").toString("-");
    if (separators_.isEmpty())
        separators_ = "-";
    listname_ = saved.value("listname").toString();
    length_ = saved.value("length").toInt(32);
    randomDigits_ = saved.value("r_digits").toBool(true);
    symbols_ = saved.value("symbols").toBool(true);
    randomUppercase_ = saved.value("uppercases").toBool(true);
    digitsCount_ = saved.value("ndigits").toInt(1);
    symbolsCount_ = saved.value("nsymbols").toInt(1);
    uppercaseCount_ = saved.value("nuppercases").toInt(1);
    excludeChars_ = saved.value("excludeChars").toString();
    // One member serves both character lists. recipe() fills only one of the two keys, so the
    // non-empty one is taken here.
    if (excludeChars_.isEmpty())
        excludeChars_ = saved.value("includeChars").toString();
    noAmbiguity_ = saved.value("noambiguity").toBool(false);
    forceAll_ = saved.value("forceall").toBool(false);
    // The saved flag has the opposite sense: isExcludeChar true, or absent, gives includeSymbols_
    // false.
    includeSymbols_ = !saved.value("isExcludeChar").toBool(true);
    // "!@a#$" comes back as "!@" and "#$". Skipping empty parts makes an empty text an empty list,
    // not a list with one empty entry.
    symbolsHistory_ = saved.value("symbolsHistory").toString().split(kHistoryJoin, Qt::SkipEmptyParts);
    // Gives -1 for a saved separator outside the list; separators_ still keeps its text and is
    // used for generating.
    separatorIndex_ = separatorCharacters_.indexOf(separators_);
    emit separatorIndexChanged(separatorIndex_);
}

QJsonObject PwdGenerator::recipe() const
{
    // Settings of both modes are saved together, so switching modes does not lose the values of
    // the other.
    return {{"diceware", isPronounceable_},
            {"listname", listname_},
            {"nwords", words_},
            {"separators", separators_},
            {"uppercase", dicewareUppercase_},
            {"d_digits", dicewareDigits_},
            {"length", length_},
            {"noambiguity", noAmbiguity_},
            {"uppercases", randomUppercase_},
            {"nuppercases", uppercaseCount_},
            {"r_digits", randomDigits_},
            {"ndigits", digitsCount_},
            {"symbols", symbols_},
            {"nsymbols", symbolsCount_},
            {"excludeChars", includeSymbols_ ? QString() : excludeChars_},
            {"forceall", forceAll_},
            {"includeChars", includeSymbols_ ? excludeChars_ : QString()},
            {"norepeat", false},
            {"isExcludeChar", !includeSymbols_},
            {"symbolsHistory", symbolsHistory_.join(kHistoryJoin)}};
}

bool PwdGenerator::saveRecipe()
{
    if (!bridge_)
        return false;
    // Callers generate only after true, so a refused save leaves the shown password alone.
    return succeeded(bridge_->sendCommand(generatorCommand("update_recipe", {{"recipe", recipe()}})));
}

QJsonObject PwdGenerator::options() const
{
    if (isPronounceable_)
        return {{"diceware", true},          {"listname", listname_},           {"nwords", words_},
                {"separators", separators_}, {"uppercase", dicewareUppercase_}, {"d_digits", dicewareDigits_}};
    // The random options are the full recipe minus the diceware keys. Mind the near-identical
    // names: "uppercase" belongs to diceware and goes, "uppercases" is the random switch and
    // stays.
    QJsonObject random = recipe();
    for (const char* key : {"listname", "nwords", "separators", "uppercase", "d_digits"})
        random.remove(key);
    random.insert("diceware", false);
    return random;
}

// The random recipe as the core reads it from the recipe's options.
Kelvra::PasswordGeneratorOptions PwdGenerator::randomOptions() const
{
    Kelvra::PasswordGeneratorOptions o;
    o.length = length_;
    o.noambiguity = noAmbiguity_;
    o.uppercases = randomUppercase_;
    o.nuppercases = uppercaseCount_;
    o.r_digits = randomDigits_;
    o.ndigits = digitsCount_;
    o.symbols = symbols_;
    o.nsymbols = symbolsCount_;
    // The flag and the list filled below must agree; the other list keeps its default value.
    o.isExcludeChar = !includeSymbols_;
    (includeSymbols_ ? o.includeChars : o.excludeChars) = excludeChars_.toStdString();
    o.forceall = forceAll_;
    return o;
}

// The core refuses a random recipe that cannot be met; these are the recipe's
// own conditions, so a refusal for any other reason keeps the last result.
bool PwdGenerator::randomRecipeCannotSucceed() const
{
    const Kelvra::PasswordGeneratorOptions o = randomOptions();
    // A count matters only while its kind is switched on. Counts of 10, 10 and 13 guarantee 33
    // characters, too many for length 32; with the 13 digits switched off, 20 remain and fit.
    const int guaranteed =
        (o.uppercases ? o.nuppercases : 0) + (o.symbols ? o.nsymbols : 0) + (o.r_digits ? o.ndigits : 0);
    if (o.length < Kelvra::kMinRandomLength || guaranteed > o.length)
        return true;
    return o.symbols && Kelvra::randomSymbolSet(o).empty();
}

void PwdGenerator::showRandomFailure()
{
    // The password object is not touched; only length, score and error show the failure.
    setGeneratedPasswordLength(-1);
    setScore(-1);
    setError(tr(kRandomFailure));
}

void PwdGenerator::generatePassword()
{
    if (!bridge_)
        return;
    const QJsonObject reply = bridge_->sendCommand(generatorCommand("generate", {{"options", options()}}));
    if (!succeeded(reply)) {
        // In diceware mode a refusal changes nothing: password, score and error keep their values.
        if (!isPronounceable_ && randomRecipeCannotSucceed())
            showRandomFailure();
        return;
    }
    applyGenerated(reply.value("generated").toObject());
}

void PwdGenerator::applyGenerated(const QJsonObject& generated)
{
    auto next = std::make_unique<SecureText>();
    // Filled before the swap, so whoever handles passwordChanged finds the complete text.
    next->setData(generated.value("password").toString());
    QQmlEngine::setObjectOwnership(next.get(), QQmlEngine::CppOwnership);
    // From here `next` owns the old object. It is released to deleteLater() below because letting
    // the unique_ptr delete it would destroy it on return, not from the event loop.
    std::swap(password_, next);
    emit passwordChanged(password_.get());
    // The screens drop their references to the old object on the signal.
    next.release()->deleteLater();
    setScore(generated.value("strength").toObject().value("score").toInt(-1));
    if (isPronounceable_) {
        setError(QString());
        // Diceware takes the length from the password itself; the random branch below relies on
        // the reply's "length".
        setGeneratedPasswordLength(password_->length());
        return;
    }
    setGeneratedPasswordLength(generated.value("length").toInt(-1));
    // A random reply without a length counts as a failure, so the score set above is taken back.
    if (generatedPasswordLength_ == -1) {
        setScore(-1);
        setError(tr(kRandomFailure));
    } else {
        setError(QString());
    }
}

void PwdGenerator::reset()
{
    // Members are set before the first signal, so a handler that reads another property already
    // sees its default. Going through the setters would instead save and generate once per changed
    // value.
    setDefaults();
    emit isPronounceableChanged(isPronounceable_);
    emit errorChanged(error_);
    emit scoreChanged(score_);
    emit listnameChanged(listname_);
    emit wordsChanged(words_);
    emit separatorIndexChanged(separatorIndex_);
    emit dicewareUppercaseChanged(dicewareUppercase_);
    emit dicewareDigitsChanged(dicewareDigits_);
    emit lengthChanged(length_);
    emit randomUppercaseChanged(randomUppercase_);
    emit randomDigitsChanged(randomDigits_);
    emit symbolsChanged(symbols_);
    emit uppercaseCountChanged(uppercaseCount_);
    emit digitsCountChanged(digitsCount_);
    emit symbolsCountChanged(symbolsCount_);
    emit excludeCharsChanged(excludeChars_);
    emit noAmbiguityChanged(noAmbiguity_);
    emit countToModelChanged(countToModel_);
    emit forceAllChanged(forceAll_);
    if (saveRecipe())
        generatePassword();
}

template <typename T, typename Signal>
void PwdGenerator::changeRecipe(T& member, const T& value, Signal signal)
{
    // An equal value stops here, which ends binding loops and avoids a needless save and a new
    // password.
    if (member == value)
        return;
    member = value;
    emit(this->*signal)(value);
    if (saveRecipe())
        generatePassword();
}

// For values that must not trigger generating: applyGenerated() sets score, length and error
// through this, and changeRecipe() there would generate again from within a result.
template <typename T, typename Signal>
static bool storeValue(PwdGenerator* self, T& member, const T& value, Signal s)
{
    if (member == value)
        return false;
    member = value;
    emit(self->*s)(value);
    return true;
}

void PwdGenerator::setError(const QString& error) { storeValue(this, error_, error, &PwdGenerator::errorChanged); }
void PwdGenerator::setScore(int score) { storeValue(this, score_, score, &PwdGenerator::scoreChanged); }
void PwdGenerator::setGeneratedPasswordLength(int value)
{
    storeValue(this, generatedPasswordLength_, value, &PwdGenerator::generatedPasswordLengthChanged);
}
void PwdGenerator::setExcludeLimit(int value)
{
    // The limit is not part of recipe(), so changing it neither saves nor generates.
    storeValue(this, excludeLimit_, value, &PwdGenerator::excludeLimitChanged);
}
void PwdGenerator::setSymbolsHistory(const QStringList& value)
{
    storeValue(this, symbolsHistory_, value, &PwdGenerator::symbolsHistoryChanged);
}

void PwdGenerator::setIsPronounceable(bool value)
{
    changeRecipe(isPronounceable_, value, &PwdGenerator::isPronounceableChanged);
}
void PwdGenerator::setListname(const QString& value) { changeRecipe(listname_, value, &PwdGenerator::listnameChanged); }
void PwdGenerator::setWords(int value) { changeRecipe(words_, value, &PwdGenerator::wordsChanged); }
void PwdGenerator::setSeparatorIndex(int value)
{
    if (value < 0 || value >= separatorCharacters_.size() || value == separatorIndex_)
        return;
    // Must precede changeRecipe(), which saves and generates with the separator's text, not its
    // index: choosing 1 has to store "$" first. The range check above keeps at() within the list.
    separators_ = separatorCharacters_.at(value).toString();
    changeRecipe(separatorIndex_, value, &PwdGenerator::separatorIndexChanged);
}
void PwdGenerator::setDicewareUppercase(bool value)
{
    changeRecipe(dicewareUppercase_, value, &PwdGenerator::dicewareUppercaseChanged);
}
void PwdGenerator::setDicewareDigits(bool value)
{
    changeRecipe(dicewareDigits_, value, &PwdGenerator::dicewareDigitsChanged);
}
// The value is not clamped; a random length that cannot be met shows up as the error set by
// showRandomFailure().
void PwdGenerator::setLength(int value) { changeRecipe(length_, value, &PwdGenerator::lengthChanged); }
void PwdGenerator::setRandomUppercase(bool value)
{
    changeRecipe(randomUppercase_, value, &PwdGenerator::randomUppercaseChanged);
}
void PwdGenerator::setRandomDigits(bool value)
{
    changeRecipe(randomDigits_, value, &PwdGenerator::randomDigitsChanged);
}
void PwdGenerator::setSymbols(bool value) { changeRecipe(symbols_, value, &PwdGenerator::symbolsChanged); }
void PwdGenerator::setUppercaseCount(int value)
{
    changeRecipe(uppercaseCount_, value, &PwdGenerator::uppercaseCountChanged);
}
void PwdGenerator::setDigitsCount(int value) { changeRecipe(digitsCount_, value, &PwdGenerator::digitsCountChanged); }
void PwdGenerator::setSymbolsCount(int value)
{
    changeRecipe(symbolsCount_, value, &PwdGenerator::symbolsCountChanged);
}
void PwdGenerator::setExcludeChars(const QString& value)
{
    changeRecipe(excludeChars_, value, &PwdGenerator::excludeCharsChanged);
}
void PwdGenerator::setNoAmbiguity(bool value) { changeRecipe(noAmbiguity_, value, &PwdGenerator::noAmbiguityChanged); }
void PwdGenerator::setForceAll(bool value) { changeRecipe(forceAll_, value, &PwdGenerator::forceAllChanged); }
void PwdGenerator::setIncludeSymbols(bool value)
{
    // The text in excludeChars_ stays and only changes its role: "!@" moves from the recipe's
    // excludeChars to includeChars.
    changeRecipe(includeSymbols_, value, &PwdGenerator::includeSymbolsChanged);
}

void PwdGenerator::setSymbolHistory(const QString& text)
{
    if (!text.isEmpty()) {
        // Newest first and without duplicates. From "!", "#", "$", "%", "&", using "$" again moves
        // it to the front; a new "+" drops "&", since the list is cut to four before the prepend
        // makes it five.
        QStringList history = symbolsHistory_;
        history.removeAll(text);
        while (history.size() > kMaxSymbolTexts - 1)
            history.removeLast();
        history.prepend(text);
        setSymbolsHistory(history);
    }
    // Runs for an empty text too, and does not generate: a history change leaves the password as
    // it is.
    saveRecipe();
}
