/*
 * Converts between the channel's plain strings and SecureJson, and reads single texts out of an
 * object without throwing on a missing or mistyped key.
 */
#include "assistant/bridge/SecureJson.h"

#include <QString>

namespace SecureJsonText {

SecureJson parse(const std::string& text) { return SecureJson::parse(text.begin(), text.end()); }

std::string dump(const SecureJson& value)
{
    const Kelvra::SecureString text = value.dump(-1, ' ', false, SecureJson::error_handler_t::replace);
    return std::string(text.data(), text.size());
}

QString text(const SecureJson& object, const char* key)
{
    if (!object.is_object())
        return {};
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return {};
    // The type was checked above, since get_ref throws on a mismatch; the reference avoids another
    // copy.
    const auto& value = found->get_ref<const Kelvra::SecureString&>();
    return QString::fromUtf8(value.data(), int(value.size()));
}

} // namespace SecureJsonText
