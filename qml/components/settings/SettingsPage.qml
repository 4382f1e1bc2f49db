import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../globals"

// The settings panel: a row of tabs over a page stack, and a line for short
// notices such as a setting that could not be kept.
KelvraPage {
    id: panel
    objectName: "settingsPage"

    property string openSetting: ""
    property bool dismissBlocked: false
    property bool closeAllowed: panelStack.depth === 1 && !gVaultModel.erasingEverything && !dismissBlocked
    readonly property alias panelStack: panelStack
    readonly property alias tabs: tabRepeater
    readonly property alias notice: notice

    signal pagePushed(string name)
    signal dismissed()
    signal eraseAllData(var removeBackups)

    readonly property var tabList: [
        {name: "general", text: qsTr("General"), url: "GeneralSettings.qml", shown: true},
        {name: "vaultsList", text: qsTr("Vaults"), url: "../vaults/VaultListPage.qml", shown: true},
        {name: "security", text: qsTr("Security"), url: "SecuritySettings.qml", shown: true},
        {name: "customize", text: qsTr("Customize"), url: "CustomizeSettings.qml", shown: true},
        {name: "backup", text: qsTr("Backups"), url: "../../tools/backup/BackupSettings.qml", shown: !cVersionInfo.isPortable},
        {name: "browser", text: qsTr("Browser"), url: "../browser/BrowserSettings.qml", shown: true},
        {name: "advanced", text: qsTr("Advanced"), url: "AdvancedSettings.qml", shown: true}
    ]
    property string currentTab: "general"

    function showNotification(text) {
        notice.text = text
        noticeTimer.restart()
    }

    function openTab(name) {
        const tab = tabList.find(function (t) { return t.name === name }) || tabList[0]
        currentTab = tab.name
        const page = panelStack.replace(null, Qt.resolvedUrl(tab.url))
        if (page && page.erasedEverything)
            page.erasedEverything.connect(handleErased)
        // The first page's close icon and Escape end at the page itself: they close the panel.
        if (page && page.backPressed)
            page.backPressed.connect(function () {
                if (panelStack.depth === 1 && closeAllowed)
                    dismissed()
            })
        if (tab.name === "browser")
            pagePushed("browser")
    }

    function handleErased(removeBackups) {
        gAlertsManager.removeAllAlerts()
        eraseAllData(removeBackups)
    }

    Component.onCompleted: {
        const first = ["backup", "browser", "vaultsList", "security"].indexOf(openSetting) >= 0 ? openSetting : "general"
        openTab(first)
    }

    Keys.onEscapePressed: {
        if (closeAllowed)
            dismissed()
    }

    Connections {
        target: cSecurePreferences
        function onStoreFailed(key) { panel.showNotification(qsTr("The setting could not be saved.")) }
    }
    Connections {
        target: cPreferences
        function onStoreFailed(key) { panel.showNotification(qsTr("The setting could not be saved.")) }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            objectName: "tabRow"
            visible: panelStack.depth === 1
            Layout.fillWidth: true
            Repeater {
                id: tabRepeater
                model: panel.tabList
                TabButton {
                    objectName: "tab-" + modelData.name
                    text: modelData.text
                    visible: modelData.shown
                    checkable: true
                    checked: panel.currentTab === modelData.name
                    onClicked: panel.openTab(modelData.name)
                }
            }
        }
        StackView {
            id: panelStack
            objectName: "panelStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // A page that must not be left midway switches the panel's dismiss actions off and on.
            function disableDismissActions() { panel.dismissBlocked = true }
            function enableDismissActions() { panel.dismissBlocked = false }
        }
        Label {
            id: notice
            objectName: "notice"
            visible: text !== ""
            color: Theme.errorColor
            Layout.fillWidth: true
            Layout.margins: 8
            Timer {
                id: noticeTimer
                interval: 4000
                onTriggered: notice.text = ""
            }
        }
    }
}
