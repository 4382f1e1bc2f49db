#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace Kelvra {

// The envelopes of the browser-extension channel. The plain one carries the
// payload in clear: {"command","encrypted":false,"payload"}; the encrypted one
// {"adata","command","encrypted":true,"payload"} is built by the pairing.
// Both are compact JSON with the keys in sorted order.
std::string makePlainEnvelope(const std::string& command, const nlohmann::json& payload);

namespace ExtensionWords {
// Envelope keys.
constexpr const char* kCommand = "command";
constexpr const char* kPayload = "payload";
constexpr const char* kEncrypted = "encrypted";
constexpr const char* kAdata = "adata";
// Commands of the extension.
constexpr const char* kBrowserActionClick = "kelvra_browser_action_click";
constexpr const char* kInputIconClicked = "input_icon_clicked";
constexpr const char* kSaveItem = "save_item";
constexpr const char* kShortcutPressed = "shortcut_pressed";
constexpr const char* kCheckDuplicate = "check_duplicate";
constexpr const char* kRequestFirstUnlock = "request_first_unlock";
constexpr const char* kUrlFillRequested = "urlFillRequested";
constexpr const char* kNeverSaveUrl = "never_save_url";
// Keys of payloads.
constexpr const char* kUuid = "uuid";
constexpr const char* kTabId = "tabID";
constexpr const char* kActionResponse = "action_response";
constexpr const char* kPath = "path";
constexpr const char* kPid = "pid";
constexpr const char* kName = "name";
constexpr const char* kOrigin = "origin";
constexpr const char* kPort = "port";
constexpr const char* kServerPort = "server_port";
constexpr const char* kLogs = "logs";
constexpr const char* kBrowser = "browser";
constexpr const char* kCode = "code";
constexpr const char* kUrl = "url";
constexpr const char* kIframeUrl = "iframeURL";
constexpr const char* kType = "type";
constexpr const char* kWebform = "webform";
constexpr const char* kLocation = "location";
constexpr const char* kIsManual = "isManual";
constexpr const char* kSecureData = "secure_data";
constexpr const char* kReason = "reason";
// Values of "type" in a capture, and of "reason" in an unlock request.
constexpr const char* kUpdateLogin = "update_login";
constexpr const char* kUpdatePassword = "update_password";
constexpr const char* kUnlockForSaveUpdate = "unlock_for_save_update";
// The item field types, in their vocabulary order.
constexpr const char* kFieldTypes[] = {"text",      "password",   "pin",           "numeric",    "date",       "email",
                                       "url",       "phone",      "section",       "none",       "username",   "totp",
                                       "multiline", "apppackage", "ccName",        "ccType",     "ccNumber",   "ccCvc",
                                       "ccExpiry",  "ccPin",      "ccTxnpassword", "ccBankname", "ccValidfrom"};
// Messages of the program.
constexpr const char* kGreetings = "greetings";
constexpr const char* kDisconnect = "disconnect";
constexpr const char* kDifferentUser = "different_user";
constexpr const char* kBrowserNotTrusted = "browser_not_trusted";
constexpr const char* kVaultNotExists = "vault_not_exists";
constexpr const char* kPrimaryVaultNotOpened = "primary_vault_not_opened";
constexpr const char* kUseSrp = "use_srp";
constexpr const char* kDecryptionFailed = "decryption_failed";
constexpr const char* kCheckDuplicateResult = "check_duplicate_result";
constexpr const char* kFillItem = "fill_item";
constexpr const char* kFillItemNewtab = "fill_item_newtab";
constexpr const char* kGeneratedPasswordResult = "generated_password_result";
constexpr const char* kManualFormCaptured = "manual_form_captured";
constexpr const char* kFirstUnlockSuccess = "first_unlock_success";
constexpr const char* kFirstUnlockCancelled = "first_unlock_cancelled";
constexpr const char* kSrpUserCancelled = "srp_user_cancelled";
// Notifications to the assistant window.
constexpr const char* kHideHelper = "hide_helper";
constexpr const char* kAskBrowserVerification = "ask_browser_verification";
constexpr const char* kExtensionBlockerProcess = "extension_blocker_process";
constexpr const char* kAskPinUser = "ask_pin_user";
// Digits of the PIN that the extension shows and the user types back for "ask_pin_user".
constexpr int kPairingPinDigits = 4;
constexpr const char* kOldExtensionWarning = "old_extension_warning";
// Settings of the channel (integer preferences of the vault "primary").
constexpr const char* kPrimaryVault = "primary";
constexpr const char* kAutosaveNewLogin = "SP_BROWSER_KEY_AUTOSAVE_NEW_LOGIN";
constexpr const char* kAllowOnlyVerifiedBrowser = "SP_BROWSER_KEY_ALLOW_ONLY_VERIFIED_BROWSER";
constexpr const char* kAskForAuthorizationAlways = "SP_BROWSER_KEY_ASK_FOR_AUTHORIZATION_ALWAYS";
constexpr const char* kNoPromptSingleAutofill = "SP_BROWSER_KEY_NO_PROMPT_SINGLE_AUTOFILL";
constexpr const char* kMatchHostnameOnAutofill = "SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL";
constexpr const char* kAutosaveExclusionList = "SP_BROWSER_KEY_AUTOSAVE_EXCLUTION_LIST";
constexpr const char* kCopyTotpOnAutofill = "SP_BROWSER_KEY_COPY_TOTP_ON_AUTOFILL";
constexpr const char* kAutoSubmitAfterAutofill = "SP_BROWSER_KEY_AUTO_SUBMIT_AFTER_AUTOFILL";
} // namespace ExtensionWords

} // namespace Kelvra
