/*
 * Applies a change of the icon setting: it stores the flag, then queues a fetch when switched on
 * or clears the stored icons when switched off, and notifies last.
 */
#include "favicon/FaviconController.h"

#include "notify/NotificationManager.h"
#include "settings/SecureSettings.h"
#include "utils/JsonText.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

namespace Kelvra {

namespace {
constexpr int kSwitchedOn = 0;
} // namespace

void FaviconController::favIconEnabledChanged(bool enabled)
{
    auto& settings = SecureSettings::instance();
    settings.setIntForKey(SecureSettings::kFavUrlIconsKey, enabled ? 1 : 0, SecureSettings::kPrimary);
    if (enabled) {
        queueFavUrlFetch(kSwitchedOn, nlohmann::json::object());
    } else if (!settings.removeAllFavs()) {
        KLOG(LogDebug, "FaviconController") << "Kelvra::FaviconController::favIconEnabledChanged"
                                            << "Error during clearing out all fav domains from securesettings";
    }
    // Sent after the flag is stored, and also when the clearing has failed, because that failure
    // is only logged.
    NotificationManager::instance().notify("favicon_enabled_changed", "master", compactJson({{"enabled", enabled}}),
                                           SecureSettings::kPrimary);
}

} // namespace Kelvra
