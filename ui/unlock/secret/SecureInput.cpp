#include "unlock/secret/SecureInput.h"

#include "unlock/secret/ProtectedText.h"

#include "utils/Crypto.h"
#include "utils/SecureMemory.h"

namespace {

std::unique_ptr<Kelvra::SecureWString> freshBuffer()
{
    auto buffer = std::make_unique<Kelvra::SecureWString>();
    buffer->reserve(Kelvra::kSecureStringReserve);
    return buffer;
}

// Compares through QStringRef, so no part of either text is copied.
bool sameRange(const QString& a, int aFrom, const QString& b, int bFrom, int count)
{
    return QStringRef(&a, aFrom, count) == QStringRef(&b, bFrom, count);
}

// The field keeps a printable stand-in (blank to tilde) for each typed unit. Half
// of a surrogate pair stands in for half of a pair, so that Backspace and Delete
// take as many units from the field as from the secret.
QChar standIn(char16_t unit)
{
    const int r = ProtectedText::randomNumber();
    if (QChar::isHighSurrogate(unit))
        return QChar(0xD800 + r % 0x400);
    if (QChar::isLowSurrogate(unit))
        return QChar(0xDC00 + r % 0x400);
    // 95 characters start at the blank, 32: a random 200 gives 200 % 95 + 32 = 42, an asterisk,
    // and the highest remainder, 94, gives the tilde, 126.
    return QChar(r % 95 + 32);
}

} // namespace

SecureInput::SecureInput(QQuickItem* parent) : QQuickItem(parent), buffer_(freshBuffer()) {}

SecureInput::~SecureInput() = default;

int SecureInput::append(QString& input, int position, bool selectedAll)
{
    // With the old secret and field text gone, applyEdit sees one insertion into an empty field.
    // For a text that is not empty this works only with the cursor at its end; any other position
    // makes the removed range end before it starts, and the edit is refused.
    if (selectedAll) {
        buffer_ = freshBuffer();
        fieldText_.clear();
        resetEditing();
    }
    if (!applyEdit(input, position, false))
        return -1;
    // An empty text is no edit of the emptied buffer, but the secret did change.
    if (selectedAll && input.isEmpty())
        emit lengthChanged(0);
    return length();
}

// The caret goes to the end of fieldText_, so callers bring that text up to date before calling
// this.
void SecureInput::resetEditing()
{
    history_.clear();
    const int end = fieldText_.size();
    caret_ = {end, end, end};
    kind_ = EditKind::Typing;
}

void SecureInput::setCaret(const Caret& caret)
{
    if (caret == caret_)
        return;
    // A text input starts a new undo group whenever its cursor or selection moves.
    history_.separate();
    caret_ = caret;
}

bool SecureInput::applyEdit(QString& input, int position, bool selectionKept)
{
    if (input == fieldText_ && (selectionKept || !caret_.hasSelection()))
        return true;
    const int oldLen = fieldText_.size();
    const int newLen = input.size();
    if (position < 0 || position > newLen)
        return false;
    // An edit replaces the selection, or else removes before or after the cursor
    // and inserts at it, and leaves the cursor after what it inserted.
    int from = 0;
    int to = oldLen;
    // An emptied field needs no matching: everything from 0 to oldLen goes. Otherwise, take a
    // field of four units with the cursor at 2. Typing one gives length 5 and position 3, so from
    // and to are both 2 and unit 2 is inserted. Backspace gives length 3 and position 1, so units
    // 1 to 2 go. Delete gives length 3 and position 2, so units 2 to 3 go.
    if (!input.isEmpty()) {
        from = caret_.hasSelection() ? caret_.selectionStart : std::min(caret_.cursor, position);
        to = from + (oldLen - newLen) + (position - from);
        if (from < 0 || from > position || to < from || to > oldLen)
            return false;
        if (caret_.hasSelection() && to != caret_.selectionEnd)
            return false;
        // The text on both sides of the edit must be untouched. The two tails are equally long by
        // the way `to` is computed: oldLen - to is newLen - position.
        if (!sameRange(fieldText_, 0, input, 0, from) || !sameRange(fieldText_, to, input, position, oldLen - to))
            return false;
    }
    record(from, to, position, input);
    replaceUnits(from, to - from, input, from, position - from);
    fieldText_ = input;
    caret_ = {position, position, position};
    kind_ = EditKind::Typing;
    emit lengthChanged(length());
    return true;
}

// The undo steps a text input records for the edit, over the secret's units.
void SecureInput::record(int from, int to, int position, const QString& input)
{
    using Step = EditHistory::Step;
    const Caret before = caret_;
    const auto unitAt = [this](int i) { return (*buffer_)[static_cast<std::size_t>(i)]; };
    // Separating here and again at the end keeps a paste from joining the undo steps of the typing
    // around it.
    if (kind_ == EditKind::Paste)
        history_.separate();
    if (to > from) {
        if (before.hasSelection()) {
            if (kind_ != EditKind::RemoveRange)
                history_.separate();
            history_.add(Step::SetSelection, before.cursor, 0, before, before.selectionStart, before.selectionEnd);
            // The cursor stands at the front of the selection. For units 2 to 4 with the cursor at
            // 2, unit 2 is recorded at 2, then unit 4 at 3 and unit 3 at 2, because removing unit
            // 2 has moved the others down by one.
            if (before.selectionStart <= before.cursor && before.cursor < before.selectionEnd) {
                for (int i = before.cursor; i >= from; --i)
                    history_.add(Step::DeleteSelection, i, unitAt(i), before);
                for (int i = to - 1; i > before.cursor; --i)
                    history_.add(Step::DeleteSelection, i - before.cursor + from - 1, unitAt(i), before);
            } else {
                // With the cursor behind the selection the units go from last to first, so each is
                // still at its own index when removed.
                for (int i = to - 1; i >= from; --i)
                    history_.add(Step::RemoveSelection, i, unitAt(i), before);
            }
            if (kind_ == EditKind::RemoveRange)
                history_.add(Step::SetSelection, position, 0, before, position, position);
        } else if (position < before.cursor || input.isEmpty()) {
            for (int i = to - 1; i >= from; --i)
                history_.add(Step::Remove, i, unitAt(i), before);
        } else {
            // Forward deletion takes each unit at the same index, as the rest moves down after
            // every removal.
            for (int i = from; i < to; ++i)
                history_.add(Step::Delete, from, unitAt(i), before);
        }
    }
    for (int i = from; i < position; ++i)
        history_.add(Step::Insert, i, input[i].unicode(), before);
    if (kind_ == EditKind::Paste)
        history_.separate();
}

bool SecureInput::undo()
{
    // The history changes buffer, field text and caret in one call, so the three stay in step; a
    // false result means there was no step to take and nothing is announced.
    if (!history_.undo(*buffer_, fieldText_, caret_, standIn))
        return false;
    emit lengthChanged(length());
    return true;
}

bool SecureInput::redo()
{
    if (!history_.redo(*buffer_, fieldText_, caret_, standIn))
        return false;
    emit lengthChanged(length());
    return true;
}

QString SecureInput::freshStandIns()
{
    fieldText_.clear();
    for (const char16_t unit : *buffer_)
        fieldText_ += standIn(unit);
    resetEditing();
    return fieldText_;
}

// Erases `count` units at `from` and inserts the given part of the input there. While hidden, each
// unit of that part is overwritten in the input once it has been copied; a visible field keeps its
// characters.
void SecureInput::replaceUnits(int from, int count, QString& input, int insertFrom, int insertCount)
{
    if (buffer_->empty())
        buffer_ = freshBuffer();
    buffer_->erase(static_cast<size_t>(from), static_cast<size_t>(count));
    Kelvra::SecureWString inserted;
    inserted.reserve(static_cast<size_t>(insertCount));
    for (int i = insertFrom; i < insertFrom + insertCount; ++i) {
        inserted.push_back(static_cast<char16_t>(input[i].unicode()));
        if (!visible_)
            input[i] = standIn(inserted.back());
    }
    buffer_->insert(static_cast<size_t>(from), inserted);
}

std::unique_ptr<Kelvra::SecureString> SecureInput::utf8Text() const { return Kelvra::secureWStringToUtf8(*buffer_); }

// An empty secret gives an empty text instead of a protected one, which setData turns back into an
// empty buffer.
QString SecureInput::protectedText() const
{
    const auto utf8 = utf8Text();
    return utf8->empty() ? QString() : ProtectedText::protect(*utf8);
}

QString SecureInput::plainText() const
{
    const auto utf8 = utf8Text();
    return QString::fromUtf8(utf8->data(), static_cast<int>(utf8->size()));
}

// The result is empty both for an empty secret and when no digest could be made.
QString SecureInput::sha1Hex() const
{
    const auto utf8 = utf8Text();
    if (utf8->empty())
        return {};
    const auto digest = Kelvra::Crypto::sha1(utf8->data(), static_cast<std::int32_t>(utf8->size()), true);
    return digest ? QString::fromStdString(digest->toHex()) : QString();
}

void SecureInput::setData(const QString& protectedText)
{
    if (protectedText.isEmpty()) {
        buffer_ = freshBuffer();
    } else {
        auto wide = Kelvra::utf8ToSecureWString(*ProtectedText::open(protectedText));
        buffer_ = wide ? std::move(wide) : freshBuffer();
    }
    freshStandIns();
    emit lengthChanged(length());
}

void SecureInput::setVisible(bool visible)
{
    if (visible_ == visible)
        return;
    visible_ = visible;
    // Only the flag, the caret and the undo history change here; buffer and field text stay as
    // they were.
    resetEditing();
}

void SecureInput::setFromField(const QString& text)
{
    buffer_ = freshBuffer();
    for (const QChar unit : text)
        buffer_->push_back(static_cast<char16_t>(unit.unicode()));
    fieldText_.clear();
    resetEditing();
    emit lengthChanged(length());
}

bool SecureInput::equals(const SecureInput& other) const { return *utf8Text() == *other.utf8Text(); }
