/*
 * Clears decrypted text and bytes held in Qt's implicitly shared buffers.
 */
#include "items/services/WipedBuffers.h"

#include "utils/SecureMemory.h"

#include <QByteArray>
#include <QString>

namespace WipedBuffers {

void overwrite(QString& text)
{
    if (text.isEmpty())
        return;
    // Must come before data(), which would detach a shared buffer and zero only the new copy.
    if (!text.isDetached()) {
        text = QString();
        return;
    }
    Kelvra::secureZero(text.data(), static_cast<std::size_t>(text.size()) * sizeof(QChar));
}

void overwrite(QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    if (!bytes.isDetached()) {
        bytes = QByteArray();
        return;
    }
    Kelvra::secureZero(bytes.data(), static_cast<std::size_t>(bytes.size()));
}

void wipe(QString& text)
{
    // Zeroing comes first: clear() lets the memory go with its content still in it.
    overwrite(text);
    text.clear();
}

void wipe(QByteArray& bytes)
{
    overwrite(bytes);
    bytes.clear();
}

} // namespace WipedBuffers
