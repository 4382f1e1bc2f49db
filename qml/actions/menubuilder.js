// Fills menus with the actions of gActions. Not a library script: it reads
// gActions, cDeviceInfo and cVersionInfo from the importing file's scope.

function separator(menu) { menu.addSeperator(false) }
function forcedSeparator(menu) { menu.addSeperator(true) }

function buildFileMenu(menu, fortoolbar) {
    if (!fortoolbar) {
        menu.addAction(gActions.newItemAction, false)
        menu.addAction(gActions.newLoginAction, false)
    }
    separator(menu)
    menu.addAction(gActions.backupAction, false)
    menu.addAction(gActions.restoreAction, false)
    separator(menu)
    menu.addAction(gActions.importAction, false)
    menu.addAction(gActions.exportAction, false)
    separator(menu)
    menu.addAction(gActions.printAction, false)
    separator(menu)
    menu.addAction(gActions.closeAction, false)
    if (!fortoolbar) {
        separator(menu)
        menu.addAction(gActions.exitAction, false)
    }
}

function buildEditMenu(menu) {
    menu.addAction(gActions.selectAllAction, false)
    menu.addAction(gActions.findAction, false)
}

function buildViewMenu(menu) {
    menu.addAction(gActions.showCountAction, false)
    menu.addAction(gActions.hideSensitiveAction, false)
    separator(menu)
    menu.addAction(gActions.showCategoriesAction, false)
    menu.addAction(gActions.showTagsAction, false)
    menu.addAction(gActions.showAuditAction, false)
    menu.addAction(gActions.showOldPassword, false)
    menu.addAction(gActions.showOthersAction, false)
    forcedSeparator(menu)
    menu.addAction(gActions.showAuditDashboard, false)
    forcedSeparator(menu)
    menu.addAction(gActions.prevGroupAction, false)
    menu.addAction(gActions.nextGroupAction, false)
}

function buildItemMenu(menu, fortoolbar) {
    if (!fortoolbar) {
        menu.addAction(gActions.editAction, false)
        menu.addAction(gActions.shareAction, false)
        separator(menu)
    }
    menu.addAction(gActions.duplicateAction, false)
    menu.addAction(gActions.archiveAction, false)
    menu.addAction(gActions.deleteAction, false)
    separator(menu)
    menu.addAction(gActions.copyUsernameAction, false)
    menu.addAction(gActions.copyPasswordAction, false)
    menu.addAction(gActions.showPasswordAction, false)
    menu.addAction(gActions.copyUrlAction, false)
    menu.addAction(gActions.copyTotpAction, false)
    menu.addAction(gActions.launchUrlAction, false)
    separator(menu)
    menu.addAction(gActions.changeCategoryAction, false)
    menu.addAction(gActions.addToVaultAction, false)
}

function buildToolsMenu(menu, fortoolbar) {
    menu.addAction(gActions.lockAction, !fortoolbar)
    menu.addAction(gActions.syncAction, false)
    menu.addAction(gActions.clearClipboardAction, false)
    menu.addAction(gActions.generatePasswordAction, false)
    separator(menu)
    separator(menu)
    if (!cVersionInfo.isPortable)
        menu.addAction(gActions.autoBackupsAction, false)
    menu.addAction(gActions.clearRecentItemsAction, false)
    if (!fortoolbar)
        menu.addAction(gActions.settingsAction, false)
}

function buildWindowMenu(menu) {
    menu.addAction(gActions.minimizeAction, false)
    menu.addAction(gActions.zoomAction, false)
    separator(menu)
    menu.addAction(gActions.mainWindowAction, false)
}

function buildHelpMenu(menu, fortoolbar) {
    separator(menu)
    menu.addAction(gActions.forumAction, false)
    menu.addAction(gActions.blogAction, false)
    separator(menu)
    menu.addAction(gActions.twitterAction, false)
    menu.addAction(gActions.facebookAction, false)
    separator(menu)
    menu.addAction(gActions.bugReportAction, false)
    menu.addAction(gActions.contactUsAction, false)
    separator(menu)
    if (!fortoolbar)
        menu.addAction(gActions.installBrowserExtensionsAction, true)
    if (!(Qt.platform.os === "osx" && cVersionInfo.isStoreVersion))
        menu.addAction(gActions.checkUpdateAction, false)
    menu.addAction(gActions.aboutAction, false)
}

function getMenuTemplate(parent, forHelper) {
    const native = cDeviceInfo.showNativeMenus
    const url = native ? "qrc:/qml/actions/NativeMenu.qml" : "qrc:/qml/actions/QmlMenu.qml"
    const component = Qt.createComponent(url)
    const menu = component.createObject(parent)
    if (forHelper && !native)
        menu.fixPalette()
    return menu
}

function addSubMenu(menu, title, fill) {
    const sub = getMenuTemplate(menu, false)
    sub.title = title
    fill(sub)
    menu.addMenu(sub)
    return sub
}

function buildMenuForToolbar(parent) {
    const menu = getMenuTemplate(parent, false)
    menu.addAction(gActions.newItemAction, false)
    menu.addAction(gActions.newLoginAction, false)
    forcedSeparator(menu)
    addSubMenu(menu, qsTr("File"), function (m) { buildFileMenu(m, true) })
    addSubMenu(menu, qsTr("View"), function (m) { buildViewMenu(m) })
    addSubMenu(menu, qsTr("Tools"), function (m) { buildToolsMenu(m, true) })
    addSubMenu(menu, qsTr("Help"), function (m) { buildHelpMenu(m, true) })
    forcedSeparator(menu)
    menu.addAction(gActions.settingsAction, false)
    menu.addAction(gActions.installBrowserExtensionsAction, false)
    forcedSeparator(menu)
    menu.addAction(gActions.exitAction, false)
    return menu
}

function buildDetailMenuForToolbar(parent, fortoolbar) {
    const menu = getMenuTemplate(parent, false)
    buildItemMenu(menu, fortoolbar)
    return menu
}
