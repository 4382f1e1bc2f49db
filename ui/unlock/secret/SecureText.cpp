/*
 * Holds one secret as UTF-8 beside a UTF-16 copy that serves lookups by index and the length.
 * Whenever the secret is replaced, rebuildCopy has to run before anyone is told, or length and
 * characters would describe the old one. The protected text last handed in or out is cached, so
 * that setting it again changes nothing.
 */
#include "unlock/secret/SecureText.h"

#include "unlock/secret/ProtectedText.h"

#include "utils/SecureMemory.h"

SecureText::SecureText(QQuickItem* parent) : QQuickItem(parent), secret_(Kelvra::makeSecureString("")) {}

// A null secret becomes an empty one, so the later uses of secret_ have something to point to.
SecureText::SecureText(std::unique_ptr<Kelvra::SecureString> secret)
    : QQuickItem(nullptr), secret_(secret ? std::move(secret) : Kelvra::makeSecureString(""))
{
    rebuildCopy();
    protectedCache_ = ProtectedText::protect(*secret_);
}

SecureText::~SecureText() = default;

void SecureText::rebuildCopy()
{
    wide_ = Kelvra::utf8ToSecureWString(*secret_);
    length_ = wide_ ? static_cast<int>(wide_->size()) : 0;
}

// Gives one UTF-16 unit, so a character outside the basic plane takes two indexes. An index out of
// range gives an empty text.
QString SecureText::at(int index) const
{
    if (!wide_ || index < 0 || index >= length_)
        return {};
    return QString(QChar(static_cast<ushort>((*wide_)[static_cast<size_t>(index)])));
}

QString SecureText::text() const { return QString::fromUtf8(secret_->data(), static_cast<int>(secret_->size())); }

QString SecureText::data()
{
    if (secret_->empty())
        return {};
    protectedCache_ = ProtectedText::protect(*secret_);
    return protectedCache_;
}

void SecureText::setData(const QString& data)
{
    // Writing back the text that data() just returned ends here, without opening it or sending
    // signals.
    if (data == protectedCache_)
        return;
    secret_ = ProtectedText::open(data);
    rebuildCopy();
    protectedCache_ = data;
    emit lengthChanged(length_);
    // The show and copy paths read the plain text; a read-only item keeps it to itself.
    if (!readOnly_)
        emit textChanged(text());
}

void SecureText::setText(const QString& text)
{
    if (readOnly_)
        return;
    QByteArray utf8 = text.toUtf8();
    secret_ = Kelvra::makeSecureString(utf8.constData());
    // The byte array is an ordinary copy of the secret, so it is wiped as soon as the secure
    // string has been made from it.
    Kelvra::secureZero(utf8.data(), static_cast<size_t>(utf8.size()));
    rebuildCopy();
    protectedCache_ = ProtectedText::protect(*secret_);
}

void SecureText::setReadOnly(bool readOnly)
{
    if (readOnly_ == readOnly)
        return;
    readOnly_ = readOnly;
    emit readOnlyChanged(readOnly_);
}
