#include "utils/SearchFolding.h"

#include "utils/SecureMemory.h"

#include <QChar>
#include <QString>

namespace Kelvra {

namespace {

bool isAscii(std::string_view text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

void appendUtf8(char32_t c, SecureString& out)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

} // namespace

void appendSearchFolded(std::string_view utf8, SecureString& out)
{
    if (isAscii(utf8)) {
        for (const char c : utf8)
            out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
        return;
    }
    // Read as the SQL function reads it, so that bytes that are not UTF-8 give
    // the same replacement characters there and here.
    QString decoded = QString::fromUtf8(utf8.data(), static_cast<int>(utf8.size()));
    const QChar* units = decoded.constData();
    const int length = decoded.size();
    for (int i = 0; i < length; ++i) {
        char32_t c = units[i].unicode();
        if (units[i].isHighSurrogate() && i + 1 < length && units[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(units[i], units[i + 1]);
            ++i;
        }
        appendUtf8(QChar::toCaseFolded(static_cast<uint>(c)), out);
    }
    // The text may be a note: its decoded copy does not outlive the call.
    secureZero(decoded.data(), static_cast<size_t>(length) * sizeof(QChar));
}

} // namespace Kelvra
