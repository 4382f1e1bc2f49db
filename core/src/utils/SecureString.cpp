/*
 * Creates strings whose characters live in wiped heap blocks, and converts them between UTF-8 and
 * UTF-16. Both conversions start from an empty string made by the factories here and walk the
 * input one code point at a time, through decodeUtf8 or encodeUtf8. The first malformed sequence
 * ends a conversion with an empty result rather than a partial one.
 */
#include "utils/SecureString.h"

#include <cstring>

namespace Kelvra {
namespace {

constexpr char32_t kMaxCodePoint = 0x10FFFF;

bool isSurrogate(char32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }
bool isContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes one code point starting at text[i]; false for any invalid or cut-short sequence.
bool decodeUtf8(const SecureString& text, std::size_t& i, char32_t& cp)
{
    // The caller must pass i below text.size(); i moves only on success.
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t extra;
    char32_t minimum;
    if (lead < 0x80) {
        cp = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        minimum = 0x80;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        minimum = 0x800;
        cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        minimum = 0x10000;
        cp = lead & 0x07;
    } else {
        return false;
    }
    if (text.size() - i - 1 < extra)
        return false;
    for (std::size_t k = 1; k <= extra; ++k) {
        const unsigned char c = static_cast<unsigned char>(text[i + k]);
        if (!isContinuation(c))
            return false;
        // Each step adds six bits: E2 82 AC goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (c & 0x3F);
    }
    // The minimum rejects overlong forms: C0 80 decodes to 0, which is below 0x80.
    if (cp < minimum || cp > kMaxCodePoint || isSurrogate(cp))
        return false;
    i += extra + 1;
    return true;
}

// Writes cp as UTF-8 at out; returns the bytes written.
std::size_t encodeUtf8(char32_t cp, char* out)
{
    // Nothing is checked here: out needs room for up to four bytes, and the caller has already
    // ruled out lone surrogates.
    if (cp < 0x80) {
        out[0] = static_cast<char>(cp);
        return 1;
    }
    if (cp < 0x800) {
        out[0] = static_cast<char>(0xC0 | (cp >> 6));
        out[1] = static_cast<char>(0x80 | (cp & 0x3F));
        return 2;
    }
    if (cp < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (cp >> 12));
        out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (cp & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (cp >> 18));
    out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (cp & 0x3F));
    return 4;
}

} // namespace

std::unique_ptr<SecureString> makeSecureString(const char* text)
{
    auto s = std::make_unique<SecureString>();
    // This length exceeds the inline buffer and so forces a heap block from secure_allocator;
    // assign and clear then work within that capacity.
    s->resize(kSecureStringReserve, '\0');
    if (text)
        s->assign(text);
    else
        s->clear();
    return s;
}

std::shared_ptr<SecureString> makeSharedSecureString(const char* text)
{
    auto s = std::make_shared<SecureString>(kSecureStringReserve, '\0');
    if (text)
        s->assign(text);
    else
        s->clear();
    return s;
}

std::unique_ptr<SecureWString> makeSecureWString(const char16_t* text)
{
    auto s = std::make_unique<SecureWString>();
    s->resize(kSecureStringReserve, u'\0');
    if (text)
        s->assign(text);
    else
        s->clear();
    return s;
}

std::unique_ptr<SecureWString> utf8ToSecureWString(const SecureString& text)
{
    auto out = makeSecureWString(nullptr);
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t cp;
        if (!decodeUtf8(text, i, cp)) {
            // Clearing alone would only reset the length, so the units decoded so far are
            // overwritten first, while size() still covers them.
            secureZero(&(*out)[0], out->size() * sizeof(char16_t));
            out->clear();
            return out;
        }
        if (cp < 0x10000) {
            out->push_back(static_cast<char16_t>(cp));
        } else {
            // U+1F600 becomes 0xF600 here; its top ten bits give 0xD83D and its low ten give
            // 0xDE00.
            cp -= 0x10000;
            out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
    }
    return out;
}

std::unique_ptr<SecureString> secureWStringToUtf8(const SecureWString& text)
{
    auto out = makeSecureString(nullptr);
    if (text.empty())
        return out;
    // Four bytes per unit is enough: a single unit needs at most three, and a surrogate pair needs
    // four for its two units. UniqueBlock wipes the scratch on every return path.
    SecureMemory::UniqueBlock<char> scratch(static_cast<char*>(SecureMemory::secureAlloc(4 * text.size() + 1, false)));
    if (!scratch)
        return out;
    std::size_t written = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            if (i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF)
                return out;
            // For 0xD83D and 0xDE00, 0x3D << 10 is 0xF400; adding 0x200 and 0x10000 gives 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (isSurrogate(cp)) {
            return out;
        }
        written += encodeUtf8(cp, scratch.get() + written);
    }
    // By length, not by NUL: a U+0000 inside the text must survive the round trip.
    out->assign(scratch.get(), written);
    return out;
}

} // namespace Kelvra
