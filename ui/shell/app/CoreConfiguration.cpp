/*
 * Assembles the JSON commands that configure the core. Gathering reads preferences, paths and the
 * locale into a plain struct; a separate builder turns that struct, together with version and
 * platform values it fetches itself, into the full command. The proxy text is split into host and
 * port during that build. A smaller command carries just the update settings, so a change to them
 * can be sent without the rest.
 */
#include "shell/app/CoreConfiguration.h"

#include "shell/app/LocalDataFiles.h"
#include "shell/device/DesktopUtils.h"
#include "shell/prefs/Preferences.h"
#include "shell/version/VersionInfo.h"

#include <QLocale>

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace {

// Reads a decimal number from the text's beginning as strtol does (white space
// and a sign accepted, trailing text ignored); false when none or out of range.
bool leadingInt(const QString& text, int& value)
{
    const QByteArray bytes = text.toLatin1();
    const char* begin = bytes.constData();
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an earlier ERANGE would
    // reject a good number.
    errno = 0;
    const long parsed = std::strtol(begin, &end, 10);
    // An end still at the beginning means no digits were read. The INT_MIN and INT_MAX tests
    // matter where long is wider than int, as on 64-bit Linux: 3000000000 parses there without
    // ERANGE but does not fit.
    if (end == begin || errno == ERANGE || parsed < INT_MIN || parsed > INT_MAX)
        return false;
    value = static_cast<int>(parsed);
    return true;
}

// de_DE gives de; a name without an underscore comes back whole.
QString languagePart(const QString& localeName) { return localeName.section('_', 0, 0); }

} // namespace

ProxyAddress parseProxyAddress(const QString& address)
{
    // Splitting at the last colon leaves earlier ones in the host: a:b:80 gives host a:b and port
    // 80.
    const int colon = address.lastIndexOf(':');
    if (colon < 0)
        return {address, 8080};
    ProxyAddress proxy{address.left(colon), 8080};
    int port = 0;
    // After the colon, 3128 gives 3128 and 80x gives 80, while abc or nothing keeps 8080.
    if (leadingInt(address.mid(colon + 1), port))
        proxy.port = port;
    return proxy;
}

QJsonObject updateConfigurationCommand(bool betaUpdates, bool updateCheckEnabled)
{
    // The command's flag says disabled where the preference says enabled, hence the negation,
    // which the full configuration command repeats.
    return {{"action", "update_config"},
            {"type", "config"},
            {"data", QJsonObject{{"app_package_id", VersionInfo::applicationIdentifier(betaUpdates)},
                                 {"update_auto_check_disabled", !updateCheckEnabled}}}};
}

QJsonObject coreConfigurationCommand(const CoreConfigurationInputs& in)
{
    const QJsonObject update{{"app_version", VersionInfo::applicationVersion()},
                             {"app_version_code", VersionInfo::buildNumber()},
                             {"app_system_language", "en|" + languagePart(in.systemLocaleName)},
                             {"os_name_version", osNameVersion()},
                             {"server_url", VersionInfo::alertServiceUrl()},
                             {"app_package_id", VersionInfo::applicationIdentifier(in.betaUpdates)},
                             {"update_auto_check_disabled", !in.updateCheckEnabled}};
    const ProxyAddress proxy = parseProxyAddress(in.proxyServerAddress);
    QJsonObject net{
        {"proxy_info_object",
         QJsonObject{{"proxy_type", in.proxyType}, {"proxy_hostname", proxy.host}, {"proxy_port", proxy.port}}}};
    // Without a certificate path the key is left out rather than sent empty.
    if (!caCertificatePath().isEmpty())
        net.insert("net_config_ca_cert_path", caCertificatePath());
    // os_name takes the identifier with beta off whatever the preference, while app_package_id in
    // the update part follows it.
    const QJsonObject data{{"root_path", in.rootPath},
                           {"asset_path", in.assetPath},
                           {"temp_path", in.tempPath},
                           {"template_path", in.templatePath},
                           {"logintemplate_path", in.loginTemplatePath},
                           {"legacyicon_path", in.legacyIconPath},
                           {"auditdata_path", in.auditDataPath},
                           {"app_version", VersionInfo::applicationVersion()},
                           {"device_name", in.deviceName},
                           {"os_name", VersionInfo::applicationIdentifier(false)},
                           {"update_and_analytics_config", update},
                           {"net_config", net}};
    return {{"action", "config"}, {"type", "master"}, {"data", data}};
}

CoreConfigurationInputs gatherCoreConfiguration(Preferences& preferences)
{
    CoreConfigurationInputs in;
    QString language = preferences.selectedLanguage();
    // The stored word default is a marker, so it is resolved to a real language before the
    // template path is built from it.
    if (language == "default")
        language = systemUiLanguage();
    in.rootPath = preferences.rootDataLocation();
    in.assetPath = localDataLocation();
    in.tempPath = tempFolderPath();
    in.templatePath = templatesPath(language);
    in.loginTemplatePath = loginTemplatesPath();
    in.legacyIconPath = legacyIconMapPath();
    in.auditDataPath = auditDataFilePath();
    in.deviceName = deviceName();
    in.systemLocaleName = QLocale::system().name();
    in.betaUpdates = preferences.enableBetaUpdates();
    in.updateCheckEnabled = preferences.updateCheckEnabled();
    in.proxyType = preferences.proxyType();
    in.proxyServerAddress = preferences.proxyServerAddress();
    return in;
}
