#pragma once

#include "CoreShape.h"

#include <QJsonArray>
#include <QJsonObject>

// The generator's replies as the core gives them: every key that the core writes, the
// given ones in place of empty defaults.
namespace CoreGenerator {

// A recipe, as generator/get_recipe gives it.
inline QJsonObject recipe(const QJsonObject& given)
{
    return CoreShape::completed({{"d_digits", false},    {"diceware", false},  {"excludeChars", ""},
                                 {"forceall", false},    {"includeChars", ""}, {"isExcludeChar", false},
                                 {"length", 0},          {"listname", ""},     {"ndigits", 0},
                                 {"noambiguity", false}, {"norepeat", false},  {"nsymbols", 0},
                                 {"nuppercases", 0},     {"nwords", 0},        {"r_digits", false},
                                 {"separators", ""},     {"symbols", false},   {"symbolsHistory", ""},
                                 {"uppercase", false},   {"uppercases", false}},
                                given);
}

// A generated secret, as generator/generate gives it: a passphrase with its word list,
// a random password with its length.
inline QJsonObject generated(const QJsonObject& given, bool passphrase)
{
    QJsonObject defaults{{"password", ""}};
    if (passphrase) {
        defaults = CoreShape::completed(
            defaults, {{"listname", ""}, {"listsize", 0}, {"ndigits", 0}, {"nuppercases", 0}, {"nwords", 0}});
    } else {
        defaults.insert("length", 0);
    }
    QJsonObject secret = CoreShape::completed(defaults, given);
    secret.insert("strength", CoreShape::completed({{"cracktime", 0},
                                                    {"cracktimedisplay", ""},
                                                    {"score", 0},
                                                    {"suggestions", QJsonArray()},
                                                    {"type", ""},
                                                    {"warning", ""}},
                                                   given.value("strength").toObject()));
    return secret;
}

// A strength estimate, as the core gives it (master/estimate and the generator).
inline QJsonObject strength(const QJsonObject& given)
{
    return CoreShape::completed({{"cracktime", 0},
                                 {"cracktimedisplay", ""},
                                 {"score", 0},
                                 {"suggestions", QJsonArray()},
                                 {"type", ""},
                                 {"warning", ""}},
                                given);
}

} // namespace CoreGenerator
