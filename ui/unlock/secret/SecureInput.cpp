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

// The edit that turned `before` into `after` with the cursor now at `cursor`:
// the units [from, to) of `before` were replaced by [from, cursor) of `after`.
struct Edit {
    int from = 0;
    int to = 0;
};

bool sameRange(const QString& a, int aFrom, const QString& b, int bFrom, int count)
{
    return QStringRef(&a, aFrom, count) == QStringRef(&b, bFrom, count);
}

// With a reported selection the replaced range is known; otherwise the text
// after the cursor is what stayed, and the longest common start is what stayed
// before it. That is exact for typing, pasting and deleting anywhere.
bool findEdit(const QString& before, const QString& after, int cursor, int selStart, int selEnd, Edit& edit)
{
    const int oldLen = before.size();
    const int newLen = after.size();
    if (cursor < 0 || cursor > newLen)
        return false;
    const int tail = newLen - cursor;
    const int to = oldLen - tail;
    if (to < 0 || !sameRange(before, to, after, cursor, tail))
        return false;
    if (selStart >= 0 && selEnd > selStart && selEnd == to && selStart <= cursor &&
        sameRange(before, 0, after, 0, selStart)) {
        edit = {selStart, to};
        return true;
    }
    const int limit = std::min(cursor, to);
    int from = 0;
    while (from < limit && before[from] == after[from])
        ++from;
    edit = {from, to};
    return true;
}

} // namespace

SecureInput::SecureInput(QQuickItem* parent) : QQuickItem(parent), buffer_(freshBuffer()) {}

SecureInput::~SecureInput() = default;

int SecureInput::append(QString& input, int position, bool selectedAll)
{
    return applyEdit(input, position, selectedAll, -1, -1) ? length() : -1;
}

bool SecureInput::applyEdit(QString& input, int position, bool selectedAll, int selectionStart, int selectionEnd)
{
    if (selectedAll) {
        buffer_ = freshBuffer();
        fieldText_.clear();
        fieldIsSecret_ = false;
    }
    Edit edit;
    // After setData or a visible edit the field shows the secret itself.
    QString before = fieldIsSecret_ ? plainText() : fieldText_;
    const bool found = findEdit(before, input, position, selectionStart, selectionEnd, edit);
    if (fieldIsSecret_)
        Kelvra::secureZero(before.data(), static_cast<size_t>(before.size()) * sizeof(QChar));
    if (!found)
        return false;
    replaceUnits(edit.from, edit.to - edit.from, input, edit.from, position - edit.from);
    fieldText_ = visible_ ? QString() : input;
    fieldIsSecret_ = visible_;
    emit lengthChanged(length());
    return true;
}

void SecureInput::replaceUnits(int from, int count, QString& input, int insertFrom, int insertCount)
{
    if (buffer_->empty())
        buffer_ = freshBuffer();
    buffer_->erase(static_cast<size_t>(from), static_cast<size_t>(count));
    Kelvra::SecureWString inserted;
    inserted.reserve(static_cast<size_t>(insertCount));
    for (int i = insertFrom; i < insertFrom + insertCount; ++i) {
        inserted.push_back(static_cast<char16_t>(input[i].unicode()));
        // The field keeps a printable stand-in (blank to tilde) for each typed unit.
        if (!visible_)
            input[i] = QChar(ProtectedText::randomNumber() % 95 + 32);
    }
    buffer_->insert(static_cast<size_t>(from), inserted);
}

std::unique_ptr<Kelvra::SecureString> SecureInput::utf8Text() const { return Kelvra::secureWStringToUtf8(*buffer_); }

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
    fieldText_.clear();
    fieldIsSecret_ = !buffer_->empty();
    emit lengthChanged(length());
}

void SecureInput::setFromField(const QString& text)
{
    buffer_ = freshBuffer();
    for (const QChar unit : text)
        buffer_->push_back(static_cast<char16_t>(unit.unicode()));
    fieldText_.clear();
    fieldIsSecret_ = true;
    emit lengthChanged(length());
}

bool SecureInput::equals(const SecureInput& other) const { return *utf8Text() == *other.utf8Text(); }
