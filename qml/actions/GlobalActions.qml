import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../globals"
import "../globals/links.js" as LinkText

// Every command of the main window's menus, tool bars and shortcuts, as one
// action each; the screens that do the work connect to the actions.
QtObject {
    id: actions
    objectName: "globalActions"

    // A help page the desktop could not open is told, as a link's is.
    function openPage(url) {
        if (!gUtilityWorker.openUrl(url))
            LinkText.tellUnopened(url)
    }

    function toggleShownPasswords() {
        if (gDetailModel.visiblePasswordCount > 0) {
            gDetailModel.visiblePasswordCount = 0
            gDetailModel.showingPassword = false
        } else {
            gDetailModel.showingPassword = !gDetailModel.showingPassword
        }
    }

    property DelayedAction newItemAction: DelayedAction {
        objectName: "newItemAction"
        text: qsTr("New Item")
        shortcut: "Ctrl+N"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction newLoginAction: DelayedAction {
        objectName: "newLoginAction"
        text: qsTr("New Login")
        shortcut: "Shift+Ctrl+N"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction importAction: DelayedAction {
        objectName: "importAction"
        text: qsTr("Import")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction exportAction: DelayedAction {
        objectName: "exportAction"
        text: qsTr("Export")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction backupAction: DelayedAction {
        objectName: "backupAction"
        text: gVaultModel.vaultCount <= 1 ? qsTr("Backup") : qsTr("Backup All Vaults")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action restoreAction: Action {
        objectName: "restoreAction"
        text: qsTr("Restore")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction printAction: DelayedAction {
        objectName: "printAction"
        text: qsTr("Print")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action exitAction: Action {
        objectName: "exitAction"
        text: qsTr("Exit")
        shortcut: "Ctrl+Q"
        enabled: !gUIState.creatingNewVault
        onTriggered: Qt.quit()
    }
    property Action blogAction: Action {
        objectName: "blogAction"
        text: qsTr("Blog")
        enabled: true
        onTriggered: actions.openPage(Links.blog)
    }
    property Action forumAction: Action {
        objectName: "forumAction"
        text: qsTr("Support Forum")
        enabled: true
        onTriggered: actions.openPage(Links.forum)
    }
    property Action twitterAction: Action {
        objectName: "twitterAction"
        text: qsTr("Twitter")
        enabled: true
        onTriggered: actions.openPage(Links.twitter)
    }
    property Action facebookAction: Action {
        objectName: "facebookAction"
        text: qsTr("Facebook")
        enabled: true
        onTriggered: actions.openPage(Links.facebook)
    }
    property Action bugReportAction: Action {
        objectName: "bugReportAction"
        text: qsTr("Report a Bug")
        enabled: true
        onTriggered: gUtilityWorker.bugReportAction()
    }
    property Action contactUsAction: Action {
        objectName: "contactUsAction"
        text: qsTr("Write to Us")
        enabled: true
        onTriggered: gUtilityWorker.contactUsAction()
    }
    property Action installBrowserExtensionsAction: Action {
        objectName: "installBrowserExtensionsAction"
        text: qsTr("Install Browser Extensions")
        enabled: true
        onTriggered: {
            if (!cPreferences.openInstallBrowserExtensionUrl())
                LinkText.tellUnopened()
        }
    }
    property DelayedAction checkUpdateAction: DelayedAction {
        objectName: "checkUpdateAction"
        text: qsTr("Check for Updates")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action aboutAction: Action {
        objectName: "aboutAction"
        text: Platform.mac ? qsTr("About Kelvra") : qsTr("About")
        enabled: true
    }
    property Action selectAllAction: Action {
        objectName: "selectAllAction"
        text: qsTr("Select All")
        shortcut: "Ctrl+A"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action findAction: Action {
        objectName: "findAction"
        text: qsTr("Find")
        shortcut: "Ctrl+F"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action closeAction: Action {
        objectName: "closeAction"
        text: qsTr("Close")
        shortcut: "Ctrl+W"
        enabled: true
        onTriggered: if (!gUIState.settingWindowVisible) cMainWindow.closeAction()
    }
    property Action minimizeAction: Action {
        objectName: "minimizeAction"
        text: qsTr("Minimize")
        shortcut: "Ctrl+M"
        enabled: true
        onTriggered: cMainWindow.minimizeAction()
    }
    property Action zoomAction: Action {
        objectName: "zoomAction"
        text: qsTr("Zoom")
        enabled: true
        onTriggered: cMainWindow.zoomAction()
    }
    property Action mainWindowAction: Action {
        objectName: "mainWindowAction"
        text: qsTr("Main Window")
        enabled: true
        onTriggered: cMainWindow.setVisible(true)
    }
    property DelayedAction showCountAction: DelayedAction {
        objectName: "showCountAction"
        text: qsTr("Show Item Counts")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.showCountInSidebar
        onTriggerDelayed: cPreferences.showCountInSidebar = !cPreferences.showCountInSidebar
    }
    property DelayedAction hideSensitiveAction: DelayedAction {
        objectName: "hideSensitiveAction"
        text: qsTr("Hide Sensitive")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cSecurePreferences.hideSensitive
        onTriggerDelayed: cSecurePreferences.hideSensitive = !cSecurePreferences.hideSensitive
    }
    property DelayedAction showCategoriesAction: DelayedAction {
        objectName: "showCategoriesAction"
        text: qsTr("Categories")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.viewCategories
        onTriggerDelayed: cPreferences.viewCategories = !cPreferences.viewCategories
    }
    property DelayedAction showTagsAction: DelayedAction {
        objectName: "showTagsAction"
        text: qsTr("Tags")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.viewTags
        onTriggerDelayed: cPreferences.viewTags = !cPreferences.viewTags
    }
    property DelayedAction showAuditAction: DelayedAction {
        objectName: "showAuditAction"
        text: qsTr("Audit")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.viewPasswordAudit
        onTriggerDelayed: cPreferences.viewPasswordAudit = !cPreferences.viewPasswordAudit
    }
    property DelayedAction showOldPassword: DelayedAction {
        objectName: "showOldPassword"
        text: qsTr("Audit Old Passwords")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.showOld
        onTriggerDelayed: cPreferences.showOld = !cPreferences.showOld
    }
    property DelayedAction showAuditDashboard: DelayedAction {
        objectName: "showAuditDashboard"
        text: qsTr("Audit Dashboard")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.viewAuditDashboard
        onTriggerDelayed: cPreferences.viewAuditDashboard = !cPreferences.viewAuditDashboard
    }
    property DelayedAction showOthersAction: DelayedAction {
        objectName: "showOthersAction"
        text: qsTr("Others")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
        checkable: true
        checked: cPreferences.viewOthers
        onTriggerDelayed: cPreferences.viewOthers = !cPreferences.viewOthers
    }
    property Action prevGroupAction: Action {
        objectName: "prevGroupAction"
        text: qsTr("Previous Group")
        shortcut: "Ctrl+up"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property Action nextGroupAction: Action {
        objectName: "nextGroupAction"
        text: qsTr("Next Group")
        shortcut: "Ctrl+down"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction lockAction: DelayedAction {
        objectName: "lockAction"
        text: qsTr("Lock")
        shortcut: "Ctrl+L"
        enabled: !gUIState.locked
    }
    property DelayedAction syncAction: DelayedAction {
        objectName: "syncAction"
        text: qsTr("Sync Now")
        shortcut: "Ctrl+J"
        enabled: !gUIState.locked && !gUIState.isHelperActive && !gUIState.welcomeVisible && !gUIState.disableSyncAction
        onTriggered: gVaultModel.syncNowForAllVaults()
    }
    property Action clearClipboardAction: Action {
        objectName: "clearClipboardAction"
        text: qsTr("Clear Clipboard")
        shortcut: "Ctrl+B"
        enabled: !gUIState.isHelperActive
        onTriggered: gClipboardManager.clearTextFromClipbard()
    }
    property DelayedAction generatePasswordAction: DelayedAction {
        objectName: "generatePasswordAction"
        text: qsTr("Generate Password")
        shortcut: "Ctrl+G"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction clearRecentItemsAction: DelayedAction {
        objectName: "clearRecentItemsAction"
        text: qsTr("Clear Recent Items")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction settingsAction: DelayedAction {
        objectName: "settingsAction"
        text: Platform.mac ? qsTr("Preferences...") : qsTr("Settings")
        shortcut: "Ctrl+,"
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction autoBackupsAction: DelayedAction {
        objectName: "autoBackupsAction"
        text: qsTr("Auto Backups")
        enabled: gUIState.mainVisible && !gUIState.isHelperActive
    }
    property DelayedAction editAction: DelayedAction {
        objectName: "editAction"
        text: qsTr("Edit")
        shortcut: "Ctrl+E"
        enabled: gUIState.singleItemEditable && !gUIState.isHelperActive
    }
    property DelayedAction duplicateAction: DelayedAction {
        objectName: "duplicateAction"
        text: qsTr("Duplicate")
        shortcut: "Ctrl+D"
        enabled: gUIState.singleItemEditable && !gUIState.isHelperActive
    }
    property DelayedAction deleteAction: DelayedAction {
        objectName: "deleteAction"
        text: gUIState.selectedGroup === KelvraEnum.SidebarSelection_Trash ? qsTr("Delete") : qsTr("Move to Trash")
        shortcut: "Backspace"
        enabled: (gUIState.sigleItemActive || gUIState.multiItemActive) && !gUIState.isHelperActive
    }
    property Action archiveAction: Action {
        objectName: "archiveAction"
        text: qsTr("Archive")
        shortcut: "Shift+Backspace"
        enabled: !gUIState.isHelperActive && (gUIState.sigleItemActive || gUIState.multiItemActive) && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Archived && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Trash
    }
    property DelayedAction favoriteAction: DelayedAction {
        objectName: "favoriteAction"
        text: gDetailModel.favorite ? qsTr("Remove from Favorite") : qsTr("Add to Favorite")
        enabled: gUIState.singleItemEditable && !gUIState.isHelperActive
        onTriggerDelayed: gDetailModel.setItemFav(!gDetailModel.favorite)
    }
    property DelayedAction shareAction: DelayedAction {
        objectName: "shareAction"
        text: qsTr("Share")
        enabled: gUIState.singleItemEditable && gDetailModel.canShare && !gUIState.isHelperActive
    }
    property DelayedAction changeCategoryAction: DelayedAction {
        objectName: "changeCategoryAction"
        text: qsTr("Change Category")
        enabled: !gUIState.isHelperActive && (gUIState.sigleItemActive || gUIState.multiItemActive) && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Archived && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Trash
    }
    property DelayedAction addTagAction: DelayedAction {
        objectName: "addTagAction"
        text: qsTr("Add Tags")
        enabled: (gUIState.sigleItemActive || gUIState.multiItemActive) && !gUIState.isHelperActive
    }
    property DelayedAction addToVaultAction: DelayedAction {
        objectName: "addToVaultAction"
        text: qsTr("Add to Vault")
        enabled: (gUIState.sigleItemActive || gUIState.multiItemActive) && gUIState.multipleVaults && gUIState.selectedVault !== "all" && !gUIState.isHelperActive
    }
    property Action copyUsernameAction: Action {
        objectName: "copyUsernameAction"
        text: qsTr("Copy Username")
        shortcut: "Shift+Ctrl+U"
        enabled: gUIState.sigleItemActive && (gDetailModel.usernameExists || gDetailModel.emailExists) && !gUIState.isHelperActive
        onTriggered: { gDetailModel.copyUsername(); gDetailModel.contentCopiedToClipboard() }
    }
    property Action copyPasswordAction: Action {
        objectName: "copyPasswordAction"
        text: qsTr("Copy Password")
        shortcut: "Shift+Ctrl+P"
        enabled: gUIState.sigleItemActive && gDetailModel.passwordExists && !gUIState.isHelperActive
        onTriggered: { gDetailModel.copyFirstFieldOfType("password"); gDetailModel.contentCopiedToClipboard() }
    }
    property Action showPasswordAction: Action {
        objectName: "showPasswordAction"
        text: gDetailModel.showingPassword || gDetailModel.visiblePasswordCount > 0 ? qsTr("Hide Passwords") : qsTr("Show Passwords")
        shortcut: "Shift+Ctrl+H"
        enabled: cSecurePreferences.hideSensitive && gUIState.sigleItemActive && gDetailModel.passwordExists && !gUIState.isHelperActive
        onTriggered: actions.toggleShownPasswords()
    }
    property Action copyUrlAction: Action {
        objectName: "copyUrlAction"
        text: qsTr("Copy URL")
        shortcut: "Shift+Ctrl+R"
        enabled: gUIState.sigleItemActive && gDetailModel.urlExists && !gUIState.isHelperActive
        onTriggered: { gDetailModel.copyFirstFieldOfType("url"); gDetailModel.contentCopiedToClipboard() }
    }
    property Action copyTotpAction: Action {
        objectName: "copyTotpAction"
        text: qsTr("Copy OTP")
        shortcut: "Shift+Ctrl+T"
        enabled: gUIState.sigleItemActive && gDetailModel.totpExists && !gUIState.isHelperActive
        onTriggered: { gDetailModel.copyFirstFieldOfType("totp"); gDetailModel.contentCopiedToClipboard() }
    }
    property Action launchUrlAction: Action {
        objectName: "launchUrlAction"
        text: qsTr("Launch URL")
        shortcut: "Shift+Ctrl+L"
        enabled: gUIState.sigleItemActive && gDetailModel.urlExists && !gUIState.isHelperActive
        onTriggered: gDetailModel.launchURL()
    }
}
