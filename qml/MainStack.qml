import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import "controls"
import "components"
import "components/about"
import "globals"
import "globals/links.js" as LinkText
import "screens.js" as Screens

// The main page stack: the login, set-up or upgrade screen while there is no
// unlocked vault, else the main page with pages, popups and dialogs over it.
Item {
    id: gRootItem
    objectName: "mainStack"

    property bool initialSetup: false
    property string currentPage: ""
    property int detailWidth: 600
    property bool showOneDriveMigrated: false

    // Objects of other subsystems' types that live as long as the stack; they
    // are made from their files, so that a missing screen does not stop the
    // root window from loading.
    property var gAlertPopup: null
    property var vaultsPopup: null
    property var syncHandler: null
    property var fileDialog: null
    property var backupActions: null
    property var generatorPopup: null
    property bool syncEnabledInPrevious: false
    property var screenComponents: ({})
    readonly property alias gPageStack: gPageStack
    readonly property alias mainToast: mainToast
    readonly property alias printPopup: printPopup

    function screen(name) {
        if (!screenComponents[name])
            screenComponents[name] = Qt.createComponent(Screens.url(name))
        return screenComponents[name]
    }

    function pushScreen(name, properties) {
        return gPageStack.push(screen(name), properties || {})
    }

    function createScreenObject(name, properties) {
        const component = screen(name)
        return component.status === Component.Ready ? component.createObject(gRootItem, properties || {}) : null
    }

    function createTypeObject(typeName) {
        try {
            return Qt.createQmlObject("import Kelvra 1.0; " + typeName + " {}", gRootItem, typeName)
        } catch (e) {
            return null
        }
    }

    function rePaint() {
        gRootItem.opacity = 0.99
        rePaintTimer.start()
    }

    function handleFirstSetup(restored) {
        if (gPageStack.depth > 1)
            gPageStack.pop()
        openQuickSetup(restored)
    }

    // Offered once, over the window, after the first vault was made or restored.
    function openQuickSetup(restored) {
        const popup = createScreenObject("QuickSetupPopup", { isRestored: restored })
        if (!popup)
            return null
        popup.closed.connect(function () { popup.destroy() })
        popup.open()
        return popup
    }

    function handleItemShared() { pushScreen("SharedItemPopup") }

    // A link found on the clipboard asks first, however long it waited for the main page.
    function offerSharedItem() {
        if (gShareImporter.hasFoundOnClipboard)
            showSharedOnClipboardDialog()
        else
            handleItemShared()
    }

    // A pop-up of its own over the window, not a page of the stack: it is
    // opened, and destroyed once closed.
    function openAddVault() {
        const popup = createScreenObject("AddVaultPopup")
        if (!popup)
            return null
        popup.closed.connect(function () { popup.destroy() })
        popup.open()
        return popup
    }

    // A share link found on the clipboard is added only when the user agrees.
    // The pop-up follows the question's own close: pushed first, it would keep
    // the question beneath it, shown again once the item is added.
    function showSharedOnClipboardDialog() {
        return gPageStack.push(confirmationComponent, {
            objectName: "sharedOnClipboardDialog",
            messageText: qsTr("Kelvra has found an item on the clipboard."),
            acceptButtonText: qsTr("Continue to Add"),
            rejectButtonText: qsTr("Cancel"),
            acceptAction: function () { Qt.callLater(handleItemShared) },
            rejectAction: function () { gShareImporter.discardCurrentItem() }
        })
    }

    function openAppFromExtention() {
        if (gUIState.locked || !gExtensionHandler.openFromExtention)
            return
        if (currentPage !== "browser")
            openSettings("browser")
        gExtensionHandler.openFromExtention = false
    }

    function openSettings(section) {
        const page = pushScreen("SettingsPage", section ? { openSetting: section } : {})
        if (page && page.pagePushed)
            page.pagePushed.connect(function (name) { gRootItem.currentPage = name })
        if (page && page.dismissed)
            page.dismissed.connect(function () {
                if (gPageStack.currentItem === page)
                    gPageStack.pop()
            })
        return page
    }

    function showLoginIfNeeded() {
        const state = cPrimaryVault.state
        if (state === KelvraEnum.VaultState_Locked) {
            gUIState.locked = true
            pushScreen("LoginPage", { isFirstTime: initialSetup })
            initialSetup = false
        } else if (state === KelvraEnum.VaultState_None) {
            gUIState.locked = true
            if (gUtilityWorker.previousVersionDataExists()) {
                const upgrade = pushScreen("UpgradePrevious")
                if (upgrade && upgrade.result)
                    upgrade.result.connect(handleUpgradeResult)
            } else {
                gPageStack.pop(null)
                const setup = pushScreen("FirstSetupPage")
                if (setup && setup.setupDone)
                    setup.setupDone.connect(handleSetupDone)
            }
        } else if (state === KelvraEnum.VaultState_Ready) {
            gUIState.locked = false
        }
    }

    function handleSetupDone(success, isRestored) {
        if (!success)
            return
        handleFirstSetup(isRestored)
        gVaultModel.handleAppLockState(false)
    }

    function handleUpgradeResult(success) {
        if (!success)
            return
        gPageStack.pop()
        syncEnabledInPrevious = gUtilityWorker.isSyncEnabledInPrevious()
        const sync = syncEnabledInPrevious
        gPageStack.push(confirmationComponent, {
            titleText: sync ? qsTr("Sync Disconnected") : qsTr("Settings"),
            messageText: sync ? qsTr("All the settings have been restored to default and you need to set up the sync again.")
                              : qsTr("All the settings have been restored to default and you would need to review them."),
            acceptButtonText: sync ? qsTr("Set up Sync") : qsTr("Go to Settings"),
            rejectButtonText: qsTr("Dismiss"),
            acceptAction: function () { pagePushTimer.start() }
        })
    }

    function setWindowTitle() {
        if (cDeviceInfo.mode === "desktop" || !gUIState.mainVisible)
            mainWindow.title = mainWindow.windowTitle
        else
            mainWindow.title = gSidebarModel.selectedTitle
    }

    function alertDue() {
        // Repeated breach lists never reach the queue, so a queued alert is always due.
        return gAlertsManager.hasAlert && cPrimaryVault.state !== KelvraEnum.VaultState_None
    }

    function openAlert() {
        gAlertsManager.showCurrentAlert()
        if (gAlertPopup)
            gAlertPopup.open()
    }

    function handleAlertClicked() {
        const name = gAlertsManager.name
        if (name === "alert_setup_quickunlock")
            return
        const actions = {
            "alert_advisory": function () {
                pushScreen("AdvisoryPopup", { pageTitle: gAlertsManager.title, brief: gAlertsManager.brief,
                                              description: gAlertsManager.data, tag: gAlertsManager.tag })
            },
            "alert_update": function () { pushUpdatePopup({ jsonData: gAlertsManager.data }) },
            "sync_vault_differ": function () { pushScreen("VaultPopup", { vaultUUID: gAlertsManager.data }) },
            "sync_error": function () { pushScreen("VaultPopup", { vaultUUID: gAlertsManager.data }) },
            "sync_cloud_empty": function () { pushScreen("VaultPopup", { vaultUUID: gAlertsManager.data }) },
            "alert_disable_old_biometric": function () { openSettings("security") },
            "alert_breach_item": function () {
                gVaultModel.activeVaultUUID = "all"
                gMainListModel.showAllBreachItems = true
                gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_Audit, "breached", "", qsTr("Breached"))
            }
        }
        const action = actions[name]
        if (!action)
            return
        gAlertsManager.removeCurrentAlert()
        action()
    }

    function placeAlertPopup() {
        if (!gAlertPopup)
            return
        if (gAlertsManager.size === "small") {
            gAlertPopup.x = gRootItem.x + gRootItem.width - (gAlertPopup.width + 10)
            gAlertPopup.y = gRootItem.y + gRootItem.height - (gAlertPopup.height + 10)
        } else {
            gAlertPopup.x = (gRootItem.width - gAlertPopup.width) / 2
            gAlertPopup.y = (gRootItem.height - gAlertPopup.height) / 2
        }
    }

    function showOneDriveMigratedDialog() {
        const vaults = cPreferences.oneDriveMigratedVaults
        if (!vaults || vaults.length === 0)
            return
        const n = vaults.length
        const first = n === 1 ? qsTr("Your sync with OneDrive has been disconnected. Please connect again.")
                              : qsTr("Your %1 vaults synced with OneDrive have been disconnected. Please connect again.").arg(n)
        const link = LinkText.anchor(Links.oneDriveHelp, qsTr("Learn more"), Theme.hyperlinkColor)
        const firstUuid = vaults[0]
        gPageStack.safePush(confirmationComponent, {
            objectName: "onedriveMigratedDialog",
            titleText: qsTr("Action Required!"),
            messageText: "%1 %2".arg(first).arg(link),
            acceptButtonText: n === 1 ? qsTr("Setup now") : qsTr("View now"),
            rejectButtonText: qsTr("Do it later"),
            acceptAction: function () {
                vaultPopupTimer.single = n === 1
                vaultPopupTimer.vaultUUID = firstUuid
                vaultPopupTimer.start()
            }
        })
    }

    // Takes `page` off the stack once it is done, whatever lies above it by then.
    function popScreen(page) {
        for (let i = gPageStack.depth - 1; i > 0; --i) {
            if (gPageStack.get(i) === page) {
                gPageStack.pop(gPageStack.get(i - 1))
                return
            }
        }
    }

    function openImport() {
        const page = pushScreen("ImportPage")
        if (page && page.closeRequested)
            page.closeRequested.connect(function () { popScreen(page) })
    }

    function openRestore() {
        if (backupActions)
            backupActions.openRestore()
    }

    function backupAllVaults() {
        if (backupActions)
            backupActions.backupAllVaults()
    }

    function syncNow() {
        if (!gUIState.mainVisible || !syncHandler)
            return
        let uuid = gVaultModel.activeVaultUUID
        if (uuid === "all")
            uuid = "primary"
        syncHandler.currentVaultUUID = uuid
        syncHandler.getCurrentSyncStatus()
        if (!syncHandler.isSyncEnabled)
            gPageStack.safePush(screen("VaultPopup"), { vaultUUID: uuid })
    }

    // Links and help pages that no web browser opened are told here.
    readonly property var tellUnopened: function () {
        gPageStack.showMainToast(qsTr("The page could not be opened. Please check that a web browser is installed."))
    }
    Component.onDestruction: LinkText.clearUnopenedHandler(tellUnopened)

    Component.onCompleted: {
        LinkText.setUnopenedHandler(tellUnopened)
        syncHandler = createTypeObject("SyncHandler")
        fileDialog = createTypeObject("FilePickerDialog")
        backupActions = createScreenObject("BackupMenuActions", { pushScreen: pushScreen, popScreen: popScreen,
                                                               dialog: fileDialog })
        if (backupActions)
            backupActions.notice.connect(function (title, message) {
                gPageStack.push(confirmationComponent, { titleText: title, rejectButtonText: "", messageText: message })
            })
        vaultsPopup = createScreenObject("VaultsPopup", { modal: true, y: 44 })
        if (vaultsPopup && vaultsPopup.addVaultClicked)
            vaultsPopup.addVaultClicked.connect(gRootItem.openAddVault)
        gAlertPopup = createScreenObject("AlertPopup", { imageSource: "" })
        if (gAlertPopup) {
            gAlertPopup.title = Qt.binding(function () { return gAlertsManager.title })
            gAlertPopup.subtitle = Qt.binding(function () { return gAlertsManager.brief })
            gAlertPopup.size = Qt.binding(function () { return gAlertsManager.size })
            gAlertPopup.leftButtonText = Qt.binding(function () { return gAlertsManager.leftButtonText })
            gAlertPopup.rightButtonText = Qt.binding(function () { return gAlertsManager.rightButtonText })
            gAlertPopup.clicked.connect(handleAlertClicked)
        }
        gUIState.selectedGroup = gSidebarModel.selectedType
        initialSetup = true
        showLoginIfNeeded()
    }

    StackView {
        id: gPageStack
        objectName: "pageStack"
        anchors.fill: parent
        initialItem: initialPage

        function showMainToast(str) {
            mainToast.title = str
            mainToast.open()
        }

        function safePush(item, properties, operation) {
            if (cPrimaryVault.state !== KelvraEnum.VaultState_Ready)
                return null
            return operation !== undefined ? push(item, properties, operation) : push(item, properties)
        }

        pushEnter: Transition { NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 200 } }
        pushExit: Transition {
            NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 }
            onRunningChanged: showTimer.start()
        }
        popEnter: Transition { NumberAnimation { property: "opacity"; from: 1; to: 1; duration: 200 } }
        popExit: Transition { NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 100 } }

        onDepthChanged: {
            gUIState.mainVisible = depth === 1
            cMainWindow.mainStackDepthChanged(depth)
        }
    }

    Component {
        id: initialPage
        ResponsiveLayout {
            objectName: "initialPage"
            sideSource: Screens.url("Sidebar")
            sideSourceSmall: Screens.url("SidebarSmall")
            masterSource: Screens.url("MainPage")
            detailSource: Screens.url("RightSidePane")
            onShowVaultPopup: {
                if (!gRootItem.vaultsPopup)
                    return
                if (gRootItem.vaultsPopup.visible) {
                    gRootItem.vaultsPopup.close()
                } else {
                    gRootItem.vaultsPopup.width = width
                    gRootItem.vaultsPopup.open()
                }
            }
            onDetailWidthChanged: gRootItem.detailWidth = detailWidth > 600 ? detailWidth : 600
        }
    }

    // A confirmation whose accept runs the onAccept function it was pushed with.
    Component {
        id: confirmationComponent
        ConfirmationDialog {
            property var acceptAction: null
            property var rejectAction: null
            onAccepted: { if (acceptAction) acceptAction() }
            onRejected: { if (rejectAction) rejectAction() }
        }
    }

    Component {
        id: aboutPopup
        AboutPopup { objectName: "aboutPopup" }
    }

    // Made from its file: its page needs the update checker type of the back end.
    function pushUpdatePopup(properties) {
        if (!screenComponents.UpdatePopup)
            screenComponents.UpdatePopup = Qt.createComponent("qrc:/qml/components/update/UpdatePopup.qml")
        properties.objectName = "updatePopup"
        return gPageStack.push(screenComponents.UpdatePopup, properties)
    }

    NotificationPopup {
        id: printPopup
        objectName: "printPopup"
        x: (gRootItem.width - width) / 2
        y: gRootItem.height - height - 10
    }

    NotificationPopup {
        id: mainToast
        objectName: "mainToast"
        x: (gRootItem.width - width) / 2
        y: gRootItem.height - height - 50
    }

    Timer { id: rePaintTimer; interval: 100; onTriggered: gRootItem.opacity = 1 }
    Timer {
        id: pagePushTimer
        interval: 100
        onTriggered: {
            if (gRootItem.syncEnabledInPrevious)
                gRootItem.pushScreen("VaultPopup", { vaultUUID: gVaultModel.activeVaultUUID })
            else
                gRootItem.openSettings("")
        }
    }
    Timer {
        id: vaultPopupTimer
        property bool single: true
        property string vaultUUID: ""
        interval: 100
        onTriggered: {
            if (single)
                gRootItem.pushScreen("VaultPopup", { vaultUUID: vaultUUID, setSyncCloudId: 12 })
            else
                gRootItem.openSettings("vaultsList")
        }
    }
    Timer { id: timer; interval: 500; onTriggered: gRootItem.openAppFromExtention() }
    Timer {
        id: showTimer
        interval: 100
        onTriggered: {
            if (!gRootItem.visible)
                gRootItem.visible = true
        }
    }

    Connections {
        target: cPrimaryVault
        function onStateChanged() { gRootItem.showLoginIfNeeded() }
    }

    Connections {
        target: gRootItem.gAlertPopup
        function onOpened() {
            gRootItem.placeAlertPopup()
            if (!gUIState.mainVisible)
                gRootItem.gAlertPopup.close()
        }
        // Its texts are laid out after it opened: it keeps its corner as it grows.
        function onHeightChanged() { gRootItem.placeAlertPopup() }
    }

    // The stack does not take a push while it completes a pop, so the main
    // page's reaction waits for the next turn of the event loop.
    function mainPageShown() {
        if (!gUIState.mainVisible)
            return
        if (gShareImporter.state !== KelvraEnum.ShareImporterStateNone) {
            offerSharedItem()
        } else if (showOneDriveMigrated) {
            showOneDriveMigrated = false
            showOneDriveMigratedDialog()
        } else if (alertDue()) {
            openAlert()
        }
    }

    Connections {
        target: gUIState
        function onMainVisibleChanged() {
            gRootItem.setWindowTitle()
            if (!gUIState.mainVisible) {
                if (gRootItem.gAlertPopup && gRootItem.gAlertPopup.visible)
                    gRootItem.gAlertPopup.close()
                return
            }
            Qt.callLater(gRootItem.mainPageShown)
        }
        function onLockedChanged() {
            timer.restart()
            if (gUIState.locked && gRootItem.fileDialog && gRootItem.fileDialog.close)
                gRootItem.fileDialog.close()
        }
    }

    Connections {
        target: gAlertsManager
        // A new alert shows at once; the comparison with the last breach seen
        // is for the main page coming back, and would hide a first alert.
        function onNewNotification() {
            if (gUIState.mainVisible && gAlertsManager.hasAlert)
                gRootItem.openAlert()
        }
        function onHideNotification() {
            if (gRootItem.gAlertPopup && gRootItem.gAlertPopup.visible)
                gRootItem.gAlertPopup.close()
        }
    }

    Connections {
        target: gPrintModel
        function onPrinterNotAvailable() { printPopup.title = qsTr("Printer not found."); printPopup.open() }
        function onPrintAccepted() { printPopup.title = qsTr("Print initiated successfully."); printPopup.open() }
        function onPrintingFailed() { printPopup.title = qsTr("Failed to Print."); printPopup.open() }
    }

    Connections {
        target: gShareImporter
        function onStateChanged() {
            if (!gUIState.mainVisible || gShareImporter.state === KelvraEnum.ShareImporterStateNone)
                return
            // The pop-up follows the later states itself; a link found on the
            // clipboard is shown only when the user agrees.
            if (gPageStack.find(function (item) {
                return item.objectName === "SharedItemPopup" || item.objectName === "sharedOnClipboardDialog" }))
                return
            gRootItem.offerSharedItem()
        }
    }

    Connections {
        target: gExtensionHandler
        function onBrowserConnectingOnDisabledExtention() { gRootItem.openAppFromExtention() }
    }

    function detailPageShown() {
        return !!gPageStack.find(function (item) { return item.objectName === "DetailPage" })
    }

    // The narrow window shows an item, or its editor, as a page over the list.
    function pushDetailPage(editing) {
        if (detailPageShown())
            return
        gUIState.detailVisible = true
        gUIState.itemVisible = true
        const page = gRootItem.pushScreen("DetailPage", { editing: editing })
        if (page && page.hideDetail)
            page.hideDetail.connect(function () {
                gUIState.detailVisible = false
                gUIState.itemVisible = false
                gPageStack.pop(null)
            })
    }

    Connections {
        target: gDetailModel
        function onShowDetailPage() { gRootItem.pushDetailPage(false) }
        // The page's Copy buttons and the window's copy keys alike.
        function onContentCopiedToClipboard() { gPageStack.showMainToast(qsTr("Copied to Clipboard")) }
    }
    // An editor opened from the list, a menu or a key needs the page there.
    Connections {
        target: gEditModel
        function onReload() {
            if (cDeviceInfo.mode === "mobile" && gUIState.mainVisible)
                Qt.callLater(gRootItem.pushDetailPage, true)
        }
    }


    // New items go to the vault on show; with all vaults shown, to the vault the user chose
    // to always save to while it is there, else to the primary one.
    function newItemVault() {
        const active = gVaultModel.activeVaultUUID
        if (active && active !== "all")
            return active
        const chosen = cPreferences.alwaysSaveToVault
        return chosen && gVaultModel.getIndexForVaultUUID(chosen) >= 0 ? chosen : "primary"
    }

    function openNewItem(templateUUID) {
        gEditModel.setIsDuplicate(false)
        gEditModel.showEditPageWithTemplate(templateUUID, newItemVault())
    }

    // An editor on screen holding changes takes the request and asks about them first;
    // with none, the action runs at once.
    signal editorLeaveRequested(var action)
    property bool editorLeaveTaken: false
    function afterLeavingEditor(action) {
        editorLeaveTaken = false
        editorLeaveRequested(action)
        if (!editorLeaveTaken)
            action()
    }

    function openTemplatePicker() {
        const page = pushScreen("TemplatePicker", { vaultUUID: newItemVault() })
        if (!page)
            return
        page.chosen.connect(function (templateUUID) {
            popScreen(page)
            gRootItem.openNewItem(templateUUID)
        })
        page.cancelled.connect(function () { popScreen(page) })
    }

    Connections {
        target: gActions.newItemAction
        function onTriggerDelayed() { gRootItem.afterLeavingEditor(gRootItem.openTemplatePicker) }
    }
    Connections {
        target: gActions.newLoginAction
        function onTriggerDelayed() { gRootItem.afterLeavingEditor(function () { gRootItem.openNewItem("login.default") }) }
    }
    Connections {
        target: gActions.editAction
        function onTriggerDelayed() { gRootItem.afterLeavingEditor(function () { gDetailModel.showEdit() }) }
    }
    Connections {
        target: gActions.duplicateAction
        function onTriggerDelayed() {
            gRootItem.afterLeavingEditor(function () {
                gEditModel.setIsDuplicate(true)
                gEditModel.showEditPageForDuplicate(gDetailModel.getUUID(), gDetailModel.itemVaultUUID)
            })
        }
    }

    Connections {
        target: cDeviceInfo
        function onModeChanged() {
            if (cDeviceInfo.mode === "mobile" && gUIState.mainVisible
                    && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Trash
                    && gUIState.selectedGroup !== KelvraEnum.SidebarSelection_Archived)
                gDetailModel.showDetail()
            gRootItem.setWindowTitle()
        }
    }

    Connections {
        target: gSidebarModel
        function onSelectedTitleChanged() { gRootItem.setWindowTitle() }
        // The shell's actions tell Trash and Archived by the sidebar's selection.
        function onSelectedTypeChanged() { gUIState.selectedGroup = gSidebarModel.selectedType }
    }

    Connections {
        target: cMainWindow
        function onAppDidChangedScreenParameters() { gRootItem.rePaint() }
    }

    Connections {
        target: gVaultModel
        function onOnedriveMigrateComplete() {
            if (gUIState.mainVisible)
                gRootItem.showOneDriveMigratedDialog()
            else
                gRootItem.showOneDriveMigrated = true
        }
    }

    Connections {
        target: cTouchBar
        ignoreUnknownSignals: true
        function onLockClicked() { gActions.lockAction.trigger() }
        function onGeneratePasswordClicked() { gActions.generatePasswordAction.trigger() }
        function onAddNewItem() { gActions.newItemAction.trigger() }
        function onSearchClicked() { gActions.findAction.trigger() }
    }

    // The global actions that open pages.
    Connections {
        target: gActions.settingsAction
        function onTriggerDelayed() { gRootItem.openSettings("") }
    }
    Connections {
        target: gActions.importAction
        function onTriggerDelayed() { gRootItem.openImport() }
    }
    Connections {
        target: gActions.restoreAction
        function onTriggered() { gRootItem.openRestore() }
    }
    Connections {
        target: gActions.exportAction
        function onTriggerDelayed() { gRootItem.pushScreen("ExportPopUpPage") }
    }
    Connections {
        target: gActions.generatePasswordAction
        function onTriggerDelayed() {
            if (!gRootItem.generatorPopup)
                gRootItem.generatorPopup = gRootItem.createScreenObject("GeneratorPopup")
            if (gRootItem.generatorPopup)
                gRootItem.generatorPopup.open()
        }
    }
    Connections {
        target: gActions.printAction
        function onTriggerDelayed() { gRootItem.pushScreen("PrintPopup") }
    }
    Connections {
        target: gActions.lockAction
        function onTriggerDelayed() { cAutolocker.appLocked() }
    }
    Connections {
        target: gActions.checkUpdateAction
        function onTriggerDelayed() { gRootItem.pushUpdatePopup({ checkManually: true }) }
    }
    Connections {
        target: gActions.backupAction
        function onTriggerDelayed() { gRootItem.backupAllVaults() }
    }
    Connections {
        target: gActions.autoBackupsAction
        function onTriggerDelayed() { gRootItem.openSettings("backup") }
    }
    Connections {
        target: gActions.aboutAction
        function onTriggered() {
            if (cPrimaryVault.state !== KelvraEnum.VaultState_None && !gUIState.aboutVisible)
                gPageStack.push(aboutPopup)
        }
    }
    Connections {
        target: gActions.syncAction
        function onTriggerDelayed() { gRootItem.syncNow() }
    }
    Connections {
        target: gActions.clearRecentItemsAction
        function onTriggerDelayed() { gVaultModel.clearRecentItems() }
    }
}
