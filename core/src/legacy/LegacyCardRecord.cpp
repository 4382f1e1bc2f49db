// The tab-separated card record of plain former-generation files.
#include "legacy/LegacyCard.h"

#include <algorithm>
#include <stdexcept>

namespace Kelvra {

namespace {

using Pieces = std::vector<SecureString>;

// Empty pieces between tabs are kept because readRecord finds values by position. A tab at the
// very end adds none: "a", tab, tab, "b", tab gives three pieces, the middle one empty.
Pieces splitAtTabs(const SecureMemory::ByteArray& bytes)
{
    Pieces pieces;
    if (bytes.empty())
        return pieces;
    const char* text = reinterpret_cast<const char*>(bytes.data);
    const std::size_t length = static_cast<std::size_t>(bytes.length);
    std::size_t start = 0;
    for (std::size_t i = 0; i < length; ++i) {
        if (text[i] == '\t') {
            pieces.emplace_back(text + start, i - start);
            start = i + 1;
        }
    }
    if (start < length)
        pieces.emplace_back(text + start, length - start);
    return pieces;
}

std::string plain(const SecureString& piece) { return std::string(piece.c_str(), piece.size()); }

// Times written in floating-point notation ("1.4345e+09") read as 1 by the
// integer conversion; they are read again as single precision.
std::int64_t readTime(const SecureString& piece)
{
    const std::string text = plain(piece);
    // The conversion stops at the decimal point, so "1.4345e+09" gives 1 here and 1434499968 on
    // the second read, the nearest single-precision value. A real 1 stays 1.
    const int value = std::stoi(text);
    if (value == 1)
        return static_cast<std::int64_t>(std::stof(text));
    return value;
}

} // namespace

// Fewer than five pieces leave the card untouched. Five or six are a short form without fields;
// seven or more carry a field count at index 6, then six pieces per field. A failed conversion
// throws and leaves what was set before it.
void LegacyCard::readRecord(const SecureMemory::ByteArray& bytes)
{
    const Pieces pieces = splitAtTabs(bytes);
    if (pieces.size() < 5)
        return;
    uuid = plain(pieces[0]);
    if (pieces.size() >= 7) {
        updateTime = readTime(pieces[1]);
        templateType = plain(pieces[2]);
        iconId = std::stoi(plain(pieces[3]));
        title = plain(pieces[4]);
        note.assign(pieces[5].c_str(), pieces[5].size());
        const int count = std::stoi(plain(pieces[6]));
        createdTime = updateTime;
        std::size_t at = 7;
        // Stops at the stated count or when fewer than six pieces remain: a count of 3 with 19
        // pieces gives two fields, starting at 7 and 13.
        for (int n = 0; n < count && at + 6 <= pieces.size(); ++n, at += 6) {
            auto field = std::make_unique<LegacyCardField>();
            const int uid = std::stoi(plain(pieces[at]));
            // The sign is the deletion mark: "-5" is field 5, deleted.
            field->deleted = uid < 0;
            field->uid = uid < 0 ? -uid : uid;
            field->updateTime = readTime(pieces[at + 1]);
            field->label = plain(pieces[at + 2]);
            field->value = std::make_unique<SecureString>(pieces[at + 3]);
            const int typeNumber = std::stoi(plain(pieces[at + 4]));
            // A negative number becomes 99, past the end of the table, so at() throws just as it
            // does for 12 and above.
            field->type = legacyFieldTypeNames().at(static_cast<std::size_t>(typeNumber < 0 ? 99 : typeNumber));
            field->sensitive = std::stoi(plain(pieces[at + 5])) != 0;
            field->order = static_cast<std::int32_t>(fields.size()) + 1;
            if (!field->value->empty())
                createdTime = std::min(createdTime, field->updateTime);
            fields.push_back(std::move(field));
        }
    } else {
        updateTime = std::stoi(plain(pieces[1]));
        templateType = plain(pieces[2]);
        iconId = std::stoi(plain(pieces[3]));
        title = plain(pieces[4]) + "Not Upgraded";
        note.clear();
        // Five pieces leave the note empty; a sixth becomes the note.
        for (std::size_t i = 5; i < pieces.size(); ++i)
            note.append(pieces[i].c_str(), pieces[i].size());
        createdTime = updateTime;
    }
    setCategoryFromTemplateType();
}

} // namespace Kelvra
