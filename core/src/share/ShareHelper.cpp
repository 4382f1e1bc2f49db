#include "share/ShareHelper.h"

#include "utils/Log.h"

namespace Kelvra {

namespace {

void unavailable(const char* what) { KLOG(LogDebug, "ShareHelper") << what << "share formats are not available"; }

} // namespace

ShareHelper& ShareHelper::instance()
{
    static ShareHelper helper;
    return helper;
}

nlohmann::json ShareHelper::generateShareCard(const nlohmann::json&, const std::string&)
{
    unavailable("generateShareCard");
    return nullptr;
}

nlohmann::json ShareHelper::generateQRShareCard(const nlohmann::json&, const std::string&)
{
    unavailable("generateQRShareCard");
    return nullptr;
}

bool ShareHelper::importShareFromFile(const std::string&, const nlohmann::json&, std::shared_ptr<Vault>,
                                      const SecureString&)
{
    unavailable("importShareFromFile");
    return false;
}

bool ShareHelper::importShareFromShareLink(const std::string&, const nlohmann::json&, std::shared_ptr<Vault>,
                                           const SecureString&)
{
    unavailable("importShareFromShareLink");
    return false;
}

bool ShareHelper::importShareFromLink(const std::string&, const nlohmann::json&, std::shared_ptr<Vault>,
                                      const SecureString&)
{
    unavailable("importShareFromLink");
    return false;
}

} // namespace Kelvra
