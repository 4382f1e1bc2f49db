import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// Running, behaviour and the system-wide hotkey.
SettingsPageBase {
    id: page
    objectName: "generalSettings"
    pageTitle: qsTr("General")

    Label { text: qsTr("Run"); font.bold: true }
    SettingsCheckbox {
        objectName: "showInSystemTray"
        text: qsTr("Minimize app to system tray")
        target: cPreferences
        key: "showInSystemTray"
    }
    SettingsCheckbox {
        objectName: "autorunAtSystemStartup"
        text: qsTr("Open Automatically at System Startup")
        visible: !cVersionInfo.isPortable
        target: cPreferences
        key: "autorunAtSystemStartup"
    }

    Label { text: qsTr("Behavior"); font.bold: true }
    SettingsCheckbox {
        objectName: "searchDefaultToAll"
        text: qsTr("Search in All Items")
        summary: qsTr("Kelvra will perform the search in all items in the selected vault.")
        target: cPreferences
        key: "searchDefaultToAll"
    }
    SettingsCheckbox {
        objectName: "isHelperSticky"
        text: qsTr("Always run Assistant in docked mode")
        summary: qsTr("Kelvra Assistant will stay sticky on the screen and won't disappear when you click outside it.")
        target: cPreferences
        key: "isHelperSticky"
    }

    Label { text: qsTr("System-wide Hotkey"); font.bold: true }
    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("The system-wide hotkey lets you launch the Kelvra Assistant anywhere in the system. The main app must be running in the background.")
    }
    TextField {
        id: hotkeyField
        objectName: "hotkeyField"
        readOnly: true
        Layout.fillWidth: true
        text: "Ctrl + Alt + " + cPreferences.globalShortcutHelperText
        Keys.onPressed: {
            event.accepted = true
            if (event.key === Qt.Key_Tab)
                return
            if (event.key === Qt.Key_Backspace) {
                cPreferences.globalShortcutHelperText = ""
                cPreferences.globalShortcutHelperKey = 0
            } else {
                cPreferences.globalShortcutHelperKey = event.key
                cPreferences.globalShortcutHelperText = event.text.toUpperCase()
            }
            page.focusEater.forceActiveFocus()
        }
    }
}
