#pragma once

class QByteArray;
class QString;

// Decrypted content that a model holds is overwritten before its memory goes.
// A buffer that other copies still share is theirs: it is only let go.
namespace WipedBuffers {

// Zeros the characters (bytes) in place when this object alone holds them,
// keeping the length; a shared buffer is let go and the object left empty.
void overwrite(QString& text);
void overwrite(QByteArray& bytes);

// overwrite, then empty.
void wipe(QString& text);
void wipe(QByteArray& bytes);

} // namespace WipedBuffers
