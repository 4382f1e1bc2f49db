import QtQuick 2.9
import Kelvra 1.0

// Stand-ins for the back end objects the screens bind to; each property below
// becomes the context property of its name. Each is a ListModel where its real
// object is a model, and offers what its real object offers, with the same
// names; what only a stand-in has (what it records, what
// a test sets to steer its answers) is listed in its `standInOnly`.
QtObject {
    property QtObject cPrimaryVault: QtObject {
        property int state: KelvraEnum.VaultState_Ready
    }
    property QtObject cLoginAuthManager: QtObject {
        property QtObject authenticator: null
        property string standby: ""
        property bool externalWindowOpened: false
        signal showCapsLockWarning()
        function activateStandby() {}
    }
    property QtObject cAutolocker: QtObject {
        readonly property var standInOnly: ["lockCalls"]
        property int lockCalls: 0
        signal locknow()
        function appLocked() { ++lockCalls }
    }
    property QtObject cSecurePreferences: QtObject {
        property bool hideSensitive: true
    }
    property QtObject cTouchBar: QtObject {}
    property QtObject gClipboardManager: QtObject {
        readonly property var standInOnly: ["lastText", "copies", "clears", "clipboard"]
        property string lastText: ""
        property int copies: 0
        property int clears: 0
        property string clipboard: ""
        function copyTextToClipboard(text, isHelper) { lastText = text; ++copies }
        function getcurrentTextOnClipboard() { return clipboard }
        function clearTextFromClipbard() { ++clears }
    }
    property QtObject gUtilityWorker: QtObject {
        readonly property var standInOnly: ["opened", "opens", "previousData"]
        property var opened: []
        // False: a desktop without a web browser.
        property bool opens: true
        property bool previousData: false
        function openUrl(aUrl) { opened.push(aUrl); return opens }
        function bugReportAction() {}
        function contactUsAction() {}
        function mailToSupport(email) {}
        function previousVersionDataExists() { return previousData }
        function isSyncEnabledInPrevious() { return false }
        function getBackupFileNameForVault() { return "backup" }
        function covertFilePathToFileUrl(path) { return "file://" + path }
        function showUpdateDialog(updatePackageUrl, checksum) {}
    }
    property QtObject gVaultModel: ListModel {
        readonly property var standInOnly: ["syncNowCalls", "clearRecentCalls", "uuids"]
        property string activeVaultUUID: "primary"
        property int vaultCount: 1
        property int syncNowCalls: 0
        property int clearRecentCalls: 0
        property var uuids: ["all", "primary", "v2", "v3"]
        property QtObject proxyModel: ListModel {
            function getVaultUUIDForIndex(index) { return gVaultModel.uuids[index] }
        }
        signal erasedAllData()
        signal onedriveMigrateComplete()
        function setActiveVaultUUID(uuid) { activeVaultUUID = uuid }
        // The rows have no "all": the proxy adds it in front.
        function getIndexForVaultUUID(vaultUUID) { const at = uuids.indexOf(vaultUUID); return at > 0 ? at - 1 : -1 }
        function syncNowForAllVaults() { ++syncNowCalls }
        function clearRecentItems() { ++clearRecentCalls }
        function handleAppLockState(locked) {}
        function handleAppLockStateLater(locked) {}
    }
    property QtObject gDetailModel: QtObject {
        readonly property var standInOnly: ["copiedType", "reported", "alertPriority", "auditGroups", "remainingDays",
            "expiredCard", "twoFA", "totpField", "twoFAField", "showDetailCalls"]
        property bool favorite: false
        property bool canShare: true
        property bool usernameExists: true
        property bool emailExists: false
        property bool passwordExists: true
        property bool urlExists: true
        property bool totpExists: false
        property bool showingPassword: false
        property int visiblePasswordCount: 0
        property string copiedType: ""
        property int reported: 0
        property int alertPriority: 8
        property var auditGroups: []
        property int remainingDays: 0
        property bool expiredCard: false
        property var twoFA: []
        property string twofaHelpLink: ""
        property bool totpField: false
        property bool twoFAField: false
        property bool supportTotp: true
        property string itemVaultUUID: "primary"
        signal reload()
        signal showDetailPage(string uuid, string vaultUUID)
        function setItemFav(fav) { favorite = fav }
        function copyUsername() { copiedType = "username" }
        function copyFirstFieldOfType(fieldType) { copiedType = fieldType }
        signal contentCopiedToClipboard()
        onContentCopiedToClipboard: ++reported
        function launchURL() {}
        property int showDetailCalls: 0
        function showDetail() { ++showDetailCalls }
        function showAlertPriority() { return alertPriority }
        function shouldShowAlertForAuditType(sidebarUUID) { return auditGroups.indexOf(sidebarUUID) >= 0 }
        function breachLearnMoreLink() { return "https://breach.example/info?uuid=1" }
        function expiredCreditCard() { return expiredCard }
        function passwordExpiringRemainingDays() { return remainingDays }
        function twoFAoptions() { return twoFA }
        function isTOTPExists() { return totpField }
        function isTwoFAExists() { return twoFAField }
        function getUUID() { return "item-1" }
    }
    property QtObject gEditModel: QtObject {
        readonly property var standInOnly: ["added", "opened", "addSucceeds"]
        signal reload()
        property var added: []
        // What the vault answers to an added field; the real model fails without a core.
        property bool addSucceeds: false
        property var opened: []
        property bool isDuplicate: false
        function setIsDuplicate(isDuplicate) { this.isDuplicate = isDuplicate }
        function showEditPageWithTemplate(templateType, vaultUUID) { opened.push({ template: templateType, vault: vaultUUID }) }
        property QtObject fieldsModel: ListModel {
            function generateCustomUIDforNewField() { return 9001 }
        }
        function addTwoFAtoItem(itemUUID, vaultUUID, fieldData) {
            added.push({ field: fieldData, uuid: itemUUID, vault: vaultUUID })
            return addSucceeds
        }
    }
    property QtObject gTemplateModel: QtObject {
        function getAllCategories(vaultUUID) { return [{ uuid: "login", title: "Login" }, { uuid: "note", title: "Note" }] }
        function getAllTemplatesForCategoryUUID(categoryUUID, vaultUUID) {
            return [{ uuid: categoryUUID + ".default", title: "Default", iconPath: "" }]
        }
    }
    property QtObject gSidebarModel: QtObject {
        property string selectedTitle: "Logins"
        property string selectedUUID: ""
        property int selectedType: KelvraEnum.SidebarSelection_AllItems
        function sidebarItemSelected(type, uuid, vaultUUID, title) { selectedType = type; selectedUUID = uuid }
    }
    property QtObject gMainListModel: QtObject {
        property bool showAllBreachItems: false
    }
    property QtObject gShareImporter: QtObject {
        readonly property var standInOnly: ["discarded"]
        property int state: KelvraEnum.ShareImporterStateNone
        property bool hasFoundOnClipboard: false
        property int discarded: 0
        // As the real importer finishes a share: nothing is pending afterwards.
        function discardCurrentItem() { discarded++; hasFoundOnClipboard = false; state = KelvraEnum.ShareImporterStateNone }
    }
    property QtObject gExtensionHandler: QtObject {
        property bool openFromExtention: false
        signal browserConnectingOnDisabledExtention()
    }
    property QtObject gPrintModel: QtObject {
        signal printerNotAvailable()
        signal printAccepted()
        signal printingFailed()
    }
    property QtObject gBackupRestoreHandler: QtObject {
        readonly property var standInOnly: ["backupsAsked"]
        property var backupsAsked: []
        property var backupsList: []
        property string zipPath: ""
        property string selectedBackupUUID: ""
        property string keyfilePath: ""
        signal backupTaken(bool success)
        signal restoreFileResult(var resultObject)
        function createAllVaultsBackup(path) { backupsAsked = backupsAsked.concat([path]) }
        function getBackupInfo() { return "{}" }
        function vaultInfoForUUID(uuid) { return ({}) }
    }
}
