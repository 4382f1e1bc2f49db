#include "assistant/dispatch/MessagingHelper.h"

#include "assistant/domain/SiteDomain.h"
#include "assistant/state/HelperUiContext.h"

namespace {

constexpr int kNoState = -1;
const char* const kCaptureHeader = "Unlock Kelvra to capture the credentials.";

SecureJson object() { return SecureJson::object(); }

} // namespace

MessagingHelper::MessagingHelper(HelperUiContext* context, Services services, QObject* parent)
    : QObject(parent), context_(context), services_(std::move(services))
{
    qRegisterMetaType<SecureJson>();
}

const std::map<QString, MessagingHelper::Row>& MessagingHelper::table()
{
    using H = MessagingHelper;
    using S = KelvraEnum;
    static const std::map<QString, Row> rows{
        {"old_extension_warning", {S::HelperState_ExtensionOldWarning, &H::oldExtension, Window::ShownTopRight, true}},
        {"extension_blocker_process",
         {S::HelperState_SophosAntivirusWarning, &H::blockerProcess, Window::ShownTopRight, true}},
        {"open_url", {kNoState, &H::openUrlRequest, Window::Unchanged, false}},
        {"copy_to_clipboard", {kNoState, &H::copyToClipboard, Window::Unchanged, false}},
        {"hide_helper", {kNoState, &H::hideHelper, Window::Hidden, false}},
        // Its window depends on the reason; the row's work decides.
        {"request_first_unlock", {S::HelperState_Ready, &H::firstUnlock, Window::Unchanged, true}},
        {"ask_pin_user", {S::HelperState_Pairing, &H::askPin, Window::ShownTopRight, true}},
        {"ask_browser_verification", {S::HelperState_Authorizing, &H::askVerification, Window::ShownTopRight, true}},
        {"show_logins", {S::HelperState_Ready, &H::showLogins, Window::Shown, true}},
        {"show_default", {S::HelperState_Ready, &H::showDefault, Window::Shown, true}},
        {"show_creditcards", {S::HelperState_Ready, &H::showCards, Window::Shown, true}},
        {"show_identities", {S::HelperState_Ready, &H::showIdentities, Window::Shown, true}},
        {"save_item", {S::HelperState_Adding, &H::saveItem, Window::ShownTopRight, true}},
        {"save_update_item", {S::HelperState_Updating, &H::saveUpdateItem, Window::ShownTopRight, true}},
        {"update_logins", {kNoState, &H::showLogins, Window::Unchanged, false}},
        {"show_change_password", {S::HelperState_Ready, &H::changePassword, Window::Shown, true}},
        {"ask_save_url", {S::HelperState_AddUrlToExistingItem, &H::askSaveUrl, Window::Shown, true}},
        {"update_password", {S::HelperState_UpdatingPassword, &H::updatePassword, Window::ShownTopRight, true}},
        {"show_password_generator",
         {S::HelperState_ShowPwgGenerator, &H::passwordGenerator, Window::ShownTopRight, true}},
        {"save_update_failed", {kNoState, &H::updateFailed, Window::ShownTopRight, false}},
    };
    return rows;
}

void MessagingHelper::handleHelperNotification(QString name, SecureJson dataObject, QString clientUUID)
{
    const auto found = table().find(name);
    if (found == table().end())
        return;
    const Row& row = found->second;
    if (row.ownsPage)
        pending_ = clientUUID;
    const QJsonObject clientInfo = services_.clientInfo ? services_.clientInfo(clientUUID) : QJsonObject();
    firstUnlock_ = false;
    if (row.state != kNoState)
        context_->setState(static_cast<KelvraEnum::HelperState>(row.state));
    Window window = (this->*row.work)(dataObject, clientUUID, clientInfo);
    if (window == Window::Unchanged)
        window = row.window;
    if (window == Window::Hidden)
        emit hideHelperWindow();
    else if (window != Window::Unchanged)
        emit showHelperWindow(services_.cursorPosition(), clientInfo, window == Window::ShownTopRight);
}

MessagingHelper::Window MessagingHelper::oldExtension(const SecureJson&, const QString&, const QJsonObject&)
{
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::blockerProcess(const SecureJson& data, const QString& clientUuid,
                                                        const QJsonObject&)
{
    emit antivirusDetected(data, clientUuid, SecureJsonText::text(data, "process_name"));
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::openUrlRequest(const SecureJson& data, const QString&, const QJsonObject&)
{
    const QString url = SecureJsonText::text(data, "url");
    emit openUrl(url);
    if (services_.openExternal)
        services_.openExternal(url);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::copyToClipboard(const SecureJson& data, const QString&, const QJsonObject&)
{
    if (services_.copyText)
        services_.copyText(SecureJsonText::text(data, "text"));
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::hideHelper(const SecureJson&, const QString&, const QJsonObject&)
{
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::firstUnlock(const SecureJson& data, const QString& clientUuid,
                                                     const QJsonObject&)
{
    firstUnlock_ = true;
    const QString reason = SecureJsonText::text(data, "reason");
    if (reason.isEmpty()) {
        context_->setNotNowVisibleOnLock(false);
        emit firstUnlockRequest(clientUuid);
        return Window::Shown;
    }
    if (reason == QLatin1String("unlock_for_save_update")) {
        context_->setHeaderText(QString::fromLatin1(kCaptureHeader));
        context_->setNotNowVisibleOnLock(true);
        emit firstUnlockRequest(clientUuid);
        return Window::ShownTopRight;
    }
    context_->setNotNowVisibleOnLock(false);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::askPin(const SecureJson&, const QString& clientUuid,
                                                const QJsonObject& clientInfo)
{
    emit gotPairingRequest(clientInfo.value("name").toString(), clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::askVerification(const SecureJson& data, const QString& clientUuid,
                                                         const QJsonObject& clientInfo)
{
    emit gotAuthRequest(data, clientUuid, clientInfo.value("name").toString());
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::showLogins(const SecureJson& data, const QString& clientUuid,
                                                    const QJsonObject&)
{
    emit showLoginsForAutofill(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::showDefault(const SecureJson& data, const QString& clientUuid,
                                                     const QJsonObject&)
{
    emit showDefaultLogins(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::showCards(const SecureJson&, const QString& clientUuid, const QJsonObject&)
{
    emit showCreditCardsForAutofill(clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::showIdentities(const SecureJson&, const QString& clientUuid,
                                                        const QJsonObject&)
{
    emit showIdentityItemsForAutofill(clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::saveItem(const SecureJson& data, const QString& clientUuid, const QJsonObject&)
{
    emit askForLoginSave(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::saveUpdateItem(const SecureJson& data, const QString& clientUuid,
                                                        const QJsonObject&)
{
    emit askForLoginSaveUpdate(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::changePassword(const SecureJson& data, const QString& clientUuid,
                                                        const QJsonObject&)
{
    context_->setState(KelvraEnum::HelperState_ChangingPassword);
    emit showChangePasswordPage(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::askSaveUrl(const SecureJson& data, const QString& clientUuid,
                                                    const QJsonObject&)
{
    emit showAddUrlToExistingItem(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::updatePassword(const SecureJson& data, const QString& clientUuid,
                                                        const QJsonObject&)
{
    emit showUpdatePassword(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::passwordGenerator(const SecureJson& data, const QString& clientUuid,
                                                           const QJsonObject&)
{
    emit showPasswordGeneratorForAutoFill(data, clientUuid);
    return Window::Unchanged;
}

MessagingHelper::Window MessagingHelper::updateFailed(const SecureJson& data, const QString&, const QJsonObject&)
{
    emit saveUpdateFailed(SecureJsonText::text(data, "item_uuid"), SecureJsonText::text(data, "vault_uuid"));
    return Window::Unchanged;
}

void MessagingHelper::handlePrimaryVaultStateChanged(KelvraEnum::VaultState state)
{
    if (state != KelvraEnum::VaultState_Ready || !firstUnlock_)
        return;
    SecureJson data = object();
    data["unlocked"] = true;
    services_.send("handle_unlock", data, pending_);
    firstUnlock_ = false;
}

void MessagingHelper::handleHelperWindowVisibleChanged(bool visible)
{
    if (visible || pending_.isEmpty())
        return;
    const KelvraEnum::VaultState vault =
        services_.primaryVaultState ? services_.primaryVaultState() : KelvraEnum::VaultState_Ready;
    if (vault == KelvraEnum::VaultState_Locked) {
        context_->setHeaderText(QString());
        SecureJson data = object();
        data["unlocked"] = false;
        const QString client = pending_;
        firstUnlock_ = false;
        pending_.clear();
        services_.send("handle_unlock", data, client);
    } else if (context_->state() == KelvraEnum::HelperState_Pairing) {
        const QString client = pending_;
        pending_.clear();
        services_.send("pin_cancelled", object(), client);
    }
}

void MessagingHelper::handleHotkey(long) { pending_.clear(); }

void MessagingHelper::launchUrl(QVariantMap itemMeta, QString clientUUID)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    if (clientUUID.isEmpty()) {
        services_.send("launch_login", data, QString());
        return;
    }
    services_.send("autofill_login", data, clientUUID);
    if (services_.recordRecent)
        services_.recordRecent(itemMeta.value("uuid").toString(), itemMeta.value("vault_uuid").toString());
}

void MessagingHelper::handleOpenItemUrlForAutofill(QVariantMap itemMeta) { launchUrl(itemMeta, QString()); }

void MessagingHelper::answer(const QString& name, const SecureJson& data, const QString& clientUuid, bool clears)
{
    if (clears && clientUuid == pending_)
        pending_.clear();
    services_.send(name, data, clientUuid);
}

void MessagingHelper::recordRecent(const SecureJson& selectedItem)
{
    if (services_.recordRecent)
        services_.recordRecent(SecureJsonText::text(selectedItem, "uuid"),
                               SecureJsonText::text(selectedItem, "vault_uuid"));
}

void MessagingHelper::sendAutofillLogin(const QVariantMap& itemMeta, const SecureJson& payload, bool searchActive,
                                        const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    data["payload"] = payload;
    data["searchActive"] = searchActive;
    answer("autofill_login", data, clientUuid, true);
    recordRecent(data["selectedItem"]);
}

void MessagingHelper::sendAutofillCreditCard(const QVariantMap& itemMeta, const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    answer("autofill_cc", data, clientUuid, true);
}

void MessagingHelper::sendAutofillIdentity(const QVariantMap& itemMeta, const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    answer("autofill_id", data, clientUuid, true);
}

void MessagingHelper::sendAutofillOnly(const SecureJson& selectedItem, const SecureJson& payload, bool searchActive,
                                       bool newTab, const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = selectedItem;
    data["payload"] = payload;
    data["searchActive"] = searchActive;
    answer(newTab ? "autofill_newtab" : "autofill_only", data, clientUuid, true);
    recordRecent(selectedItem);
}

void MessagingHelper::sendAutofillWithAddUrl(const SecureJson& selectedItem, const SecureJson& payload,
                                             const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = selectedItem;
    data["payload"] = payload;
    answer("autofill_with_add_url", data, clientUuid, true);
    recordRecent(selectedItem);
}

void MessagingHelper::sendGeneratedPassword(const QVariantMap& result, const QString& clientUuid)
{
    answer("generated_password_result", SiteDomain::variantMapToSecureJson(result), clientUuid, true);
}

void MessagingHelper::sendPin(const QString& pin, const QString& clientUuid)
{
    SecureJson data; // null: no PIN
    if (!pin.isEmpty()) {
        const QByteArray utf8 = pin.toUtf8();
        data = object();
        data["pin"] = Kelvra::SecureString(utf8.constData(), size_t(utf8.size()));
    }
    answer("pin_entered", data, clientUuid, true);
}

void MessagingHelper::sendBrowserVerificationResponse(bool allowed, const QString& clientUuid, SecureJson info)
{
    if (!info.is_object())
        info = object();
    info["allowed"] = allowed;
    pending_.clear();
    services_.send("browser_verification_response", info, clientUuid);
}

void MessagingHelper::sendManualFormCaptured(const QString& clientUuid)
{
    answer("manual_form_captured", object(), clientUuid, true);
}

void MessagingHelper::sendSaveUpdateItemSelected(const SecureJson& request, const QString& clientUuid)
{
    answer("save_update_item_selected", request, clientUuid, false);
}

void MessagingHelper::sendConfirmUpdatePasswordYes(const SecureJson& payload, const QString& clientUuid)
{
    SecureJson data = object();
    data["payload"] = payload;
    answer("confirm_update_password_yes", data, clientUuid, false);
}

void MessagingHelper::sendUpdateItemSelected(const SecureJson& payload, const QVariantMap& itemMeta,
                                             const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    data["payload"] = payload;
    answer("update_item_selected", data, clientUuid, false);
}
