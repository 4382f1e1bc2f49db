/*
 * Turns named requests from the browser channel into a page state, a signal and a window position,
 * and sends the user's choices back as named answers. handleHelperNotification finds the name in
 * table(), checks the sender, sets the state, runs the row's work and then asks for the window.
 * pending_ joins the two directions: it holds the client whose request has the page, and answer()
 * drops replies meant for any other. firstUnlock_ marks a request that waits for the vault to
 * open. Hiding the window or pressing the hotkey ends the open request.
 */
#include "assistant/dispatch/MessagingHelper.h"

#include "assistant/domain/SiteDomain.h"
#include "assistant/state/HelperUiContext.h"

#include "utils/Log.h"

#include <QUrl>

namespace {

constexpr const char* kTag = "MessagingHelper";
// Marks rows that leave the page state alone; the Row keeps the state as a number so that this
// value fits beside the enum's.
constexpr int kNoState = -1;
const char* const kCaptureHeader = "Unlock Kelvra to capture the credentials.";

SecureJson object() { return SecureJson::object(); }

// A browser may have the program open web pages only: no mail, file or
// other scheme's handler is started on its word.
bool isWebAddress(const QString& url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !parsed.host().isEmpty();
}

} // namespace

// send and cursorPosition are called without a check and must be set, as must context; the other
// services used here are tested first and may be empty.
MessagingHelper::MessagingHelper(HelperUiContext* context, Services services, QObject* parent)
    : QObject(parent), context_(context), services_(std::move(services))
{
    qRegisterMetaType<SecureJson>();
}

// One row per request name: the page state, the work to run, the window to ask for and who may
// send it. The map is built once and shared, so the work captures no instance and gets the helper
// as an argument.
const std::map<QString, MessagingHelper::Row>& MessagingHelper::table()
{
    using H = MessagingHelper;
    using S = KelvraEnum;
    const auto nothing = [](H&, const Request&) { return Window::Unchanged; };
    // Makes the work for a row that just passes its request on. The signal pointer is captured by
    // value because the parameter is gone by the time the row runs.
    const auto withData = [](void (H::*signal)(SecureJson, QString)) {
        return [signal](H& h, const Request& r) {
            emit(h.*signal)(r.data, r.clientUuid);
            return Window::Unchanged;
        };
    };
    const auto withClient = [](void (H::*signal)(QString)) {
        return [signal](H& h, const Request& r) {
            emit(h.*signal)(r.clientUuid);
            return Window::Unchanged;
        };
    };
    const auto blocker = [](H& h, const Request& r) {
        emit h.antivirusDetected(r.data, r.clientUuid, SecureJsonText::text(r.data, "process_name"));
        return Window::Unchanged;
    };
    // The row itself leaves the window unchanged; when the address fails to open, the returned
    // ShownTopRight takes its place.
    const auto openUrl = [](H& h, const Request& r) {
        const QString url = SecureJsonText::text(r.data, "url");
        if (!isWebAddress(url)) {
            KLOG(Kelvra::LogWarning, kTag) << "open_url refused: not a web address";
            return Window::Unchanged;
        }
        emit h.openUrl(url);
        // The window hid when the site was asked for; it comes back to tell a page that did not open.
        if (h.services_.openExternal && !h.services_.openExternal(url)) {
            emit h.urlUnopened(url);
            return Window::ShownTopRight;
        }
        return Window::Unchanged;
    };
    const auto copy = [](H& h, const Request& r) {
        if (h.services_.copyText)
            h.services_.copyText(SecureJsonText::text(r.data, "text"));
        return Window::Unchanged;
    };
    // The name and path shown to the user come from the clientInfo service, not from the message's
    // own data.
    const auto askPin = [](H& h, const Request& r) {
        emit h.gotPairingRequest(r.clientInfo.value("name").toString(), r.clientUuid,
                                 r.clientInfo.value("path").toString());
        return Window::Unchanged;
    };
    const auto askVerification = [](H& h, const Request& r) {
        emit h.gotAuthRequest(r.data, r.clientUuid, r.clientInfo.value("name").toString());
        return Window::Unchanged;
    };
    // The row has already set HelperState_Ready; this second state must come after it, or the
    // row's would win.
    const auto changePassword = [](H& h, const Request& r) {
        h.context_->setState(KelvraEnum::HelperState_ChangingPassword);
        emit h.showChangePasswordPage(r.data, r.clientUuid);
        return Window::Unchanged;
    };
    const auto updateFailed = [](H& h, const Request& r) {
        emit h.saveUpdateFailed(SecureJsonText::text(r.data, "item_uuid"), SecureJsonText::text(r.data, "vault_uuid"));
        return Window::Unchanged;
    };
    static const std::map<QString, Row> rows{
        {"old_extension_warning",
         {S::HelperState_ExtensionOldWarning, nothing, Window::ShownTopRight, From::TakesPage}},
        {"extension_blocker_process",
         {S::HelperState_SophosAntivirusWarning, blocker, Window::ShownTopRight, From::TakesPage}},
        {"open_url", {kNoState, openUrl, Window::Unchanged, From::Anyone}},
        {"copy_to_clipboard", {kNoState, copy, Window::Unchanged, From::Anyone}},
        {"hide_helper", {kNoState, nothing, Window::Hidden, From::OpenRequestOrNone}},
        // Its window depends on the reason; the row's work decides.
        {"request_first_unlock", {S::HelperState_Ready, &H::firstUnlock, Window::Unchanged, From::TakesPage}},
        {"ask_pin_user", {S::HelperState_Pairing, askPin, Window::ShownTopRight, From::TakesPage}},
        {"ask_browser_verification",
         {S::HelperState_Authorizing, askVerification, Window::ShownTopRight, From::TakesPage}},
        {"show_logins", {S::HelperState_Ready, withData(&H::showLoginsForAutofill), Window::Shown, From::TakesPage}},
        {"show_default", {S::HelperState_Ready, withData(&H::showDefaultLogins), Window::Shown, From::TakesPage}},
        {"show_creditcards",
         {S::HelperState_Ready, withClient(&H::showCreditCardsForAutofill), Window::Shown, From::TakesPage}},
        {"show_identities",
         {S::HelperState_Ready, withClient(&H::showIdentityItemsForAutofill), Window::Shown, From::TakesPage}},
        {"save_item", {S::HelperState_Adding, withData(&H::askForLoginSave), Window::ShownTopRight, From::TakesPage}},
        {"save_update_item",
         {S::HelperState_Updating, withData(&H::askForLoginSaveUpdate), Window::ShownTopRight, From::TakesPage}},
        {"update_logins", {kNoState, withData(&H::showLoginsForAutofill), Window::Unchanged, From::OpenRequest}},
        {"show_change_password", {S::HelperState_Ready, changePassword, Window::Shown, From::TakesPage}},
        {"ask_save_url",
         {S::HelperState_AddUrlToExistingItem, withData(&H::showAddUrlToExistingItem), Window::Shown, From::TakesPage}},
        {"update_password",
         {S::HelperState_UpdatingPassword, withData(&H::showUpdatePassword), Window::ShownTopRight, From::TakesPage}},
        {"show_password_generator",
         {S::HelperState_ShowPwgGenerator, withData(&H::showPasswordGeneratorForAutoFill), Window::ShownTopRight,
          From::TakesPage}},
        {"save_update_failed", {kNoState, updateFailed, Window::ShownTopRight, From::Anyone}},
    };
    return rows;
}

// The order matters: the sender is checked before anything changes, the state is set before the
// row's work, and the window is asked for last, when the page has its data.
void MessagingHelper::handleHelperNotification(QString name, SecureJson dataObject, QString clientUUID)
{
    // A refused message returns before firstUnlock_ is cleared, so another connection cannot end
    // the wait for an unlock this way.
    const auto found = table().find(name);
    if (found != table().end() && !accepts(found->second.from, clientUUID)) {
        // Another browser's list or window is not this connection's to change.
        KLOG(Kelvra::LogWarning, kTag) << "ignored from a connection whose request is not open:" << name.toStdString();
        return;
    }
    // Any other notification ends the wait for the first unlock, one of an unknown name too.
    firstUnlock_ = false;
    if (found == table().end())
        return;
    const Row& row = found->second;
    // The newest page request takes over: if A's page is open and B sends show_logins, pending_
    // becomes B and later answers for A are dropped.
    if (row.from == From::TakesPage)
        pending_ = clientUUID;
    const QJsonObject clientInfo = services_.clientInfo ? services_.clientInfo(clientUUID) : QJsonObject();
    if (row.state != kNoState) {
        context_->setState(static_cast<KelvraEnum::HelperState>(row.state));
        // A repeated request of the same kind leaves the state as it is; its
        // header may have been cleared meanwhile by a hide or an unlock.
        context_->applyStateHeader();
    }
    // The state's "Unlock Kelvra to ..." header is for a locked vault only.
    if (primaryVaultReady())
        context_->setHeaderText(QString());
    // Runs after the header was cleared, so a header set by the work stays. For
    // request_first_unlock it also sets firstUnlock_ again, which was cleared above.
    Window window = row.work(*this, Request{dataObject, clientUUID, clientInfo});
    // Unchanged from the work means "use the row's window", so work cannot suppress a window that
    // its row asks for.
    if (window == Window::Unchanged)
        window = row.window;
    if (window == Window::Hidden)
        emit hideHelperWindow();
    else if (window != Window::Unchanged)
        emit showHelperWindow(services_.cursorPosition(), clientInfo, window == Window::ShownTopRight);
}

// Decides whether a connection may send this kind of request now. With A pending, update_logins
// and hide_helper from B are refused.
bool MessagingHelper::accepts(From from, const QString& clientUuid) const
{
    switch (from) {
    case From::Anyone:
    case From::TakesPage:
        return true;
    case From::OpenRequest:
        // With no open request there is no list to update, so even an empty client id is refused.
        return !pending_.isEmpty() && clientUuid == pending_;
    case From::OpenRequestOrNone:
        // With no request open, the window belongs to no connection and any of them may hide it.
        return pending_.isEmpty() || clientUuid == pending_;
    }
    return false;
}

// Starts the wait for the vault to open and picks the window by reason. No reason shows it in the
// normal place, unlock_for_save_update at the top right; any other reason starts the wait but
// neither emits firstUnlockRequest nor asks for a window.
MessagingHelper::Window MessagingHelper::firstUnlock(const Request& request)
{
    firstUnlock_ = true;
    const QString reason = SecureJsonText::text(request.data, "reason");
    if (reason.isEmpty()) {
        context_->setNotNowVisibleOnLock(false);
        emit firstUnlockRequest(request.clientUuid);
        return Window::Shown;
    }
    if (reason == QLatin1String("unlock_for_save_update")) {
        // The header asks for the unlock only while the vault is locked.
        if (!primaryVaultReady())
            context_->setHeaderText(QString::fromLatin1(kCaptureHeader));
        context_->setNotNowVisibleOnLock(true);
        emit firstUnlockRequest(request.clientUuid);
        return Window::ShownTopRight;
    }
    context_->setNotNowVisibleOnLock(false);
    return Window::Unchanged;
}

// Without the state service the vault counts as not ready, so unlock headers are kept.
bool MessagingHelper::primaryVaultReady() const
{
    return services_.primaryVaultState && services_.primaryVaultState() == KelvraEnum::VaultState_Ready;
}

void MessagingHelper::handlePrimaryVaultStateChanged(KelvraEnum::VaultState state)
{
    if (state != KelvraEnum::VaultState_Ready)
        return;
    // Open now: the unlock header no longer applies.
    context_->setHeaderText(QString());
    if (!firstUnlock_)
        return;
    // Cleared before the answer, so a second Ready state does not report the same unlock twice.
    firstUnlock_ = false;
    SecureJson data = object();
    data["unlocked"] = true;
    // The request goes on after the unlock: the browser asks for its page next.
    answer("handle_unlock", data, pending_, false);
}

void MessagingHelper::handleHelperWindowVisibleChanged(bool visible)
{
    // Without an open request there is nobody to tell, so a hide after a finished answer sends
    // nothing.
    if (visible || pending_.isEmpty())
        return;
    // Hidden: the request on screen ends here, whatever page it showed.
    const QString client = pending_;
    // Cleared before the sends, so the request is already closed while the channel handles them.
    // That is also why they use services_.send with the copied id: answer() would drop them.
    pending_.clear();
    // Without the state service the vault counts as ready here, and no failed unlock is reported.
    // A locked vault during pairing gives two messages to the same client: handle_unlock with
    // unlocked false, then pin_cancelled.
    const KelvraEnum::VaultState vault =
        services_.primaryVaultState ? services_.primaryVaultState() : KelvraEnum::VaultState_Ready;
    const bool pairing = context_->state() == KelvraEnum::HelperState_Pairing;
    if (vault == KelvraEnum::VaultState_Locked) {
        context_->setHeaderText(QString());
        firstUnlock_ = false;
        SecureJson data = object();
        data["unlocked"] = false;
        services_.send("handle_unlock", data, client);
    }
    // The browser's PIN request is refused too, or it would wait on for a PIN
    // that no page asks for any more.
    if (pairing)
        services_.send("pin_cancelled", object(), client);
}

// The window now serves the user, not a browser. The old request is forgotten without a reply, and
// the next hide sends nothing for it.
void MessagingHelper::handleHotkey(long) { pending_.clear(); }

// Opens an item's site for the user, or fills it in when clientUUID is the open request. An empty
// id, as handleOpenItemUrlForAutofill passes, always takes the first way.
void MessagingHelper::launchUrl(QVariantMap itemMeta, QString clientUUID)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    // A page kept open past its browser's request (a pinned item page) answers no one:
    // the user's choice is then their own, outside any request.
    if (clientUUID.isEmpty() || clientUUID != pending_) {
        // The channel opens the item's site.
        services_.send("launch_login", data, QString());
        return;
    }
    // The request stays open after this answer, so the browser may still update or hide the
    // window; only an answer that was sent counts as a recent use.
    if (answer("autofill_login", data, clientUUID, false) && services_.recordRecent)
        services_.recordRecent(itemMeta.value("uuid").toString(), itemMeta.value("vault_uuid").toString());
}

void MessagingHelper::handleOpenItemUrlForAutofill(QVariantMap itemMeta) { launchUrl(itemMeta, QString()); }

// The gate for replies to an open request. It returns true only when the message was sent, and
// callers record a recent item on that result alone.
bool MessagingHelper::answer(const QString& name, const SecureJson& data, const QString& clientUuid, bool clears)
{
    // The empty check comes first because two empty ids would compare equal and let a reply
    // through with no request open.
    if (clientUuid.isEmpty() || clientUuid != pending_) {
        KLOG(Kelvra::LogWarning, kTag) << "answer to a request that is no longer open dropped:" << name.toStdString();
        return false;
    }
    // A failed send leaves pending_ set, so the page can try again.
    if (!services_.send(name, data, clientUuid))
        return false;
    // Final answers end the request, so a second click is dropped and the hide that follows
    // reports nothing. Steps that expect more from the browser pass false.
    if (clears)
        pending_.clear();
    return true;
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
    // The item is recorded from the converted copy, since recordRecent reads its ids from JSON.
    if (answer("autofill_login", data, clientUuid, true))
        recordRecent(data["selectedItem"]);
}

void MessagingHelper::sendAutofillCreditCard(const QVariantMap& itemMeta, const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = SiteDomain::variantMapToSecureJson(itemMeta);
    // Unlike the login answers, cards and identities are not added to the recent items.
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
    // Both names carry the same data; newTab changes only the name of the answer.
    if (answer(newTab ? "autofill_newtab" : "autofill_only", data, clientUuid, true))
        recordRecent(selectedItem);
}

void MessagingHelper::sendAutofillWithAddUrl(const SecureJson& selectedItem, const SecureJson& payload,
                                             const QString& clientUuid)
{
    SecureJson data = object();
    data["selectedItem"] = selectedItem;
    data["payload"] = payload;
    if (answer("autofill_with_add_url", data, clientUuid, true))
        recordRecent(selectedItem);
}

void MessagingHelper::sendGeneratedPassword(const QVariantMap& result, const QString& clientUuid)
{
    answer("generated_password_result", SiteDomain::variantMapToSecureJson(result), clientUuid, true);
}

void MessagingHelper::sendPin(const QString& pin, const QString& clientUuid)
{
    // Cancelling is an answer too: an empty pin sends null, while "1234" sends an object with pin
    // "1234". Either one ends the request.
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
    // Setting a key on a text or an array would throw, so anything but an object is replaced; an
    // "allowed" already in info is overwritten below.
    if (!info.is_object())
        info = object();
    info["allowed"] = allowed;
    answer("browser_verification_response", info, clientUuid, true);
}

void MessagingHelper::sendManualFormCaptured(const QString& clientUuid)
{
    answer("manual_form_captured", object(), clientUuid, true);
}

void MessagingHelper::sendSaveUpdateItemSelected(const SecureJson& request, const QString& clientUuid)
{
    // This and the two update answers below keep the request open, so a later step for the same
    // client is still accepted.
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
