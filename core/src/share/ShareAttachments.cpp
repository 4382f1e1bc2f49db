// Whether a shared attachment is already in a vault.
#include "share/ShareHelper.h"

#include "db/Statement.h"
#include "vault/Vault.h"

namespace Kelvra {

std::optional<bool> ShareHelper::attachmentExists(Vault& vault, const nlohmann::json& attachment)
{
    // An object the import would not read as an attachment gets no verdict.
    if (!attachment.is_object() || !attachment.contains("data"))
        return std::nullopt;
    const auto uuid = attachment.find("uuid");
    if (uuid == attachment.end() || !uuid->is_string())
        return false;
    auto guard = vault.lock();
    if (!vault.isReady())
        return false;
    db::Statement s(vault.connection(), "select 1 from attachment where uuid=? and deleted=0");
    if (!s || !s.bind(1, uuid->get<std::string>()))
        return false;
    return s.step() == db::Statement::Step::Row;
}

} // namespace Kelvra
