#include "utils/TextCase.h"

#include <QChar>
#include <QString>

namespace Kelvra {
namespace {

// Length of the UTF-8 sequence of one BMP character at the start of `text`, 0 when it is not
// a well-formed one (a supplementary character starts with a surrogate unit, which has no mapping).
std::size_t leadingBmpSequence(const std::string& text)
{
    const auto lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf)
        length = 2;
    else if (lead >= 0xe0 && lead <= 0xef)
        length = 3;
    else
        return 0;
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xc0) != 0x80)
            return 0;
    return length;
}

} // namespace

std::string capitaliseFirst(const std::string& text)
{
    if (text.empty())
        return text;
    const auto lead = static_cast<unsigned char>(text[0]);
    if (lead < 0x80) {
        std::string copy = text;
        if (lead >= 'a' && lead <= 'z')
            copy[0] = static_cast<char>(lead - 'a' + 'A');
        return copy;
    }
    const std::size_t length = leadingBmpSequence(text);
    if (length == 0)
        return text;
    const QString first = QString::fromUtf8(text.data(), static_cast<int>(length));
    if (first.size() != 1 || first.at(0).isSurrogate())
        return text;
    const QByteArray upper = QString(first.at(0).toUpper()).toUtf8();
    return std::string(upper.constData(), static_cast<std::size_t>(upper.size())) + text.substr(length);
}

} // namespace Kelvra
