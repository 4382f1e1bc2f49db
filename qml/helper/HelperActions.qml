import QtQuick 2.9
import QtQuick.Controls 2.3

// The actions that the assistant's pages and menus share. Those that need an
// open vault follow `locked`; the copy actions act on the selected list item.
QtObject {
    id: actions

    property bool locked: true
    property string appName: cBranding.appName
    readonly property var detail: cHelperDetailModel
    signal settingsRequested()
    signal generatorRequested()

    // The detail model holds the item that the copy actions read.
    function selectListItem() {
        const item = cHelperListModel.getSelectedItem()
        if (item && item.uuid !== undefined)
            detail.handleItemSelected(item, cHelperListModel.clientUUID())
        return item && item.uuid !== undefined
    }
    // Copies from the selected row's item when it has such a value.
    function copyFrom(exists, copy) {
        if (!selectListItem() || !exists())
            return
        copy()
        detail.contentCopiedToClipboard()
    }

    property Action lockAction: Action {
        objectName: "lockAction"
        text: qsTr("Lock")
        shortcut: "Ctrl+L"
        enabled: !actions.locked
        onTriggered: cAutolocker.appLocked()
    }
    property Action showKelvraAction: Action {
        objectName: "showKelvraAction"
        text: qsTr("Open %1").arg(actions.appName)
        shortcut: "Ctrl+E"
        onTriggered: {
            cHelperWindow.hideToShowMainWindow()
            cMainWindow.setVisible(true)
        }
    }
    property Action quitKelvraAction: Action {
        objectName: "quitKelvraAction"
        text: qsTr("Quit %1").arg(actions.appName)
        shortcut: "Ctrl+Q"
        onTriggered: Qt.quit()
    }
    property Action settingsAction: Action {
        objectName: "settingsAction"
        text: qsTr("Settings")
        shortcut: "Ctrl+,"
        enabled: !actions.locked
        onTriggered: actions.settingsRequested()
    }
    property Action reportIssueAction: Action {
        objectName: "reportIssueAction"
        text: qsTr("Report an Issue")
        onTriggered: gUtilityWorker.reportAnIssue("browser")
    }
    // Waits for the menu that triggered it to close before the list asks the page.
    property Action manualSaveAction: Action {
        objectName: "manualSaveAction"
        text: qsTr("Save Webform")
        enabled: !actions.locked
        onTriggered: manualSaveTimer.restart()
    }
    property Timer manualSaveTimer: Timer {
        interval: 100
        onTriggered: cHelperListModel.manualSave()
    }
    property Action generatePasswordAction: Action {
        objectName: "generatePasswordAction"
        text: qsTr("Generate Password")
        shortcut: "Ctrl+G"
        enabled: !actions.locked
        onTriggered: actions.generatorRequested()
    }
    property Action copyPasswordAction: Action {
        objectName: "copyPasswordAction"
        text: qsTr("Copy Password")
        shortcut: "Shift+Ctrl+P"
        enabled: !actions.locked
        onTriggered: actions.copyFrom(function() { return actions.detail.passwordExists },
                                     function() { actions.detail.copyFirstFieldOfType("password") })
    }
    property Action copyUrlAction: Action {
        objectName: "copyUrlAction"
        text: qsTr("Copy URL")
        shortcut: "Shift+Ctrl+R"
        enabled: !actions.locked
        onTriggered: actions.copyFrom(function() { return actions.detail.urlExists },
                                     function() { actions.detail.copyFirstFieldOfType("url") })
    }
    property Action copyUsernameAction: Action {
        objectName: "copyUsernameAction"
        text: qsTr("Copy Username")
        shortcut: "Shift+Ctrl+U"
        enabled: !actions.locked
        onTriggered: actions.copyFrom(function() { return actions.detail.usernameExists },
                                     function() { actions.detail.copyUsername() })
    }
    property Action copyTotpAction: Action {
        objectName: "copyTotpAction"
        text: qsTr("Copy OTP")
        shortcut: "Shift+Ctrl+T"
        enabled: !actions.locked
        onTriggered: actions.copyFrom(function() { return actions.detail.totpExists },
                                     function() { actions.detail.copyFirstFieldOfType("totp") })
    }
    property Action makeHelperStickyAction: Action {
        objectName: "makeHelperStickyAction"
        text: cHelperWindow.sticked ? qsTr("Undock") : qsTr("Dock")
        shortcut: "Shift+Ctrl+D"
        onTriggered: cHelperWindow.sticked = !cHelperWindow.sticked
    }
}
