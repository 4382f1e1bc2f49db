import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Qt.labs.settings 1.0
import Kelvra 1.0
import KelvraStyle 1.0
import "../controls"
import "../actions"

// The main page: sidebar, item list and item detail, arranged by the window
// width in the modes "desktop", "tab" and "mobile".
KelvraPage {
    id: root

    property string sideSource: ""
    property string sideSourceSmall: ""
    property string masterSource: ""
    property string detailSource: ""
    property int detailWidth: detailPaneDesktop.width
    property alias drawer: drawer

    signal showVaultPopup(int width)

    readonly property bool fusion: KelvraStyle.style === "Fusion"

    header: QmlMenuBar {
        objectName: "mainMenuBar"
        visible: gUIState.hasMenubar && cPreferences.showMenuBar
    }

    function put(loader, holder) { loader.parent = holder }

    function switchMode() {
        const mode = cDeviceInfo.mode
        if (mode === "desktop") {
            drawerPane.visible = false
            drawer.close()
            drawer.interactive = false
            masterPaneMobile.visible = false
            splitterTab.visible = false
            tabPane.visible = false
            mobilePane.visible = false
            splitterDesktop.visible = true
            sidePaneSmall.parent = null
            put(sidePane, sidePaneDesktop)
            put(masterPane, masterPaneDesktop)
            put(detailPane, detailPaneDesktop)
        } else if (mode === "tab") {
            drawerPane.visible = true
            put(sidePaneSmall, sidePaneTab)
            put(sidePane, drawerPane)
            drawer.interactive = true
            if (drawer.opened)
                drawer.close()
            masterPaneMobile.visible = false
            mobilePane.visible = false
            splitterTab.visible = true
            tabPane.visible = true
            put(masterPane, masterPaneTab)
            put(detailPane, detailPaneTab)
            splitterDesktop.visible = false
        } else {
            drawerPane.visible = true
            put(sidePaneSmall, sidePaneMobile)
            put(sidePane, drawerPane)
            drawer.interactive = true
            if (drawer.opened)
                drawer.close()
            mobilePane.visible = true
            masterPaneMobile.visible = true
            put(masterPane, masterPaneMobile)
            splitterTab.visible = false
            tabPane.visible = false
            splitterDesktop.visible = false
            put(detailPane, detailPaneTab)
        }
    }

    function requestVaultPopup() {
        const mode = cDeviceInfo.mode
        if (mode === "tab")
            showVaultPopup(sidePaneTab.width + masterPaneTab.width)
        else if (mode === "mobile")
            showVaultPopup(mobilePane.width)
    }

    function openDrawer() { drawer.open() }

    Component.onCompleted: switchMode()

    Connections {
        target: cDeviceInfo
        function onModeChanged() { root.switchMode() }
    }
    Connections {
        target: cPrimaryVault
        function onStateChanged() {
            if (cPrimaryVault.state !== KelvraEnum.VaultState_Ready && drawer.opened)
                drawer.close()
        }
    }
    Connections {
        target: sidePaneSmall.item
        ignoreUnknownSignals: true
        function onShowSidebar() { root.openDrawer() }
        function onShowVaultPopup() { root.requestVaultPopup() }
    }
    Connections {
        target: sidePane.item
        ignoreUnknownSignals: true
        // On the desktop the full sidebar's vault header opens the switcher over the sidebar.
        function onShowVaultPopup() {
            if (cDeviceInfo.mode === "desktop")
                root.showVaultPopup(sidePaneDesktop.width)
            else
                root.requestVaultPopup()
        }
        function onHideSidebar() {
            if (drawer.opened)
                drawer.close()
        }
        function onShowSidebar() {
            root.openDrawer()
            root.put(sidePane, drawerPane)
        }
    }
    Connections {
        target: masterPane.item
        ignoreUnknownSignals: true
        function onShowSidebar() { root.openDrawer() }
    }
    onDetailWidthChanged: {
        if (masterPane.item && masterPane.item.addPageWidth !== undefined)
            masterPane.item.addPageWidth = detailWidth > 600 ? detailWidth : 600
    }

    Settings {
        id: paneWidths
        property alias sidePaneDesktopWidth: sidePaneDesktop.width
        property alias masterPaneDesktopWidth: masterPaneDesktop.width
        property alias masterPaneTabWidth: masterPaneTab.width
        property alias detailPaneTabWidth: detailPaneTab.width
    }

    Loader { id: sidePaneSmall; objectName: "sidePaneSmall"; source: root.sideSourceSmall; anchors.fill: parent ? parent : undefined }
    Loader { id: sidePane; objectName: "sidePane"; source: root.sideSource; anchors.fill: parent ? parent : undefined }
    Loader { id: masterPane; objectName: "masterPane"; source: root.masterSource; anchors.fill: parent ? parent : undefined
        onLoaded: {
            if (item.addPageWidth !== undefined)
                item.addPageWidth = root.detailWidth > 600 ? root.detailWidth : 600
        }
    }
    Loader { id: detailPane; objectName: "detailPane"; source: root.detailSource; anchors.fill: parent ? parent : undefined }

    SplitControl {
        id: splitterDesktop
        objectName: "splitterDesktop"
        anchors.fill: parent
        orientation: Qt.Horizontal
        handleDelegate: SplitControlHandle {}

        Item {
            id: sidePaneDesktop
            objectName: "sidePaneDesktop"
            width: root.fusion ? 220 : 280
            Layout.minimumWidth: root.fusion ? 180 : 240
            Layout.maximumWidth: root.fusion ? 260 : 320
        }
        Item {
            id: masterPaneDesktop
            objectName: "masterPaneDesktop"
            width: root.fusion ? 260 : 320
            Layout.minimumWidth: root.fusion ? 240 : 280
            Layout.maximumWidth: root.fusion ? 280 : 360
        }
        Item {
            id: detailPaneDesktop
            objectName: "detailPaneDesktop"
            Layout.minimumWidth: 360
            Layout.fillWidth: true
        }
    }

    Row {
        id: tabPane
        objectName: "tabPane"
        anchors.fill: parent
        spacing: 0
        visible: false

        Item {
            id: sidePaneTab
            objectName: "sidePaneTab"
            width: root.fusion ? 45 : 56
            height: parent.height
        }
        SplitControl {
            id: splitterTab
            objectName: "splitterTab"
            width: parent.width - sidePaneTab.width
            height: parent.height
            orientation: Qt.Horizontal
            handleDelegate: SplitControlHandle {}
            visible: false

            Item {
                id: masterPaneTab
                objectName: "masterPaneTab"
                width: root.fusion ? 240 : 320
                Layout.minimumWidth: root.fusion ? 240 : 280
                Layout.maximumWidth: root.fusion ? 255 : 360
            }
            Item {
                id: detailPaneTab
                objectName: "detailPaneTab"
                Layout.minimumWidth: 300
                Layout.fillWidth: true
            }
        }
    }

    Row {
        id: mobilePane
        objectName: "mobilePane"
        anchors.fill: parent
        spacing: 0
        visible: false

        Item {
            id: sidePaneMobile
            objectName: "sidePaneMobile"
            width: root.fusion ? 45 : 56
            height: parent.height
        }
        Item {
            id: masterPaneMobile
            objectName: "masterPaneMobile"
            width: parent.width - sidePaneMobile.width
            height: parent.height
        }
    }

    Drawer {
        id: drawer
        objectName: "drawer"
        interactive: false
        width: cDeviceInfo.mode === "mobile" ? root.width : 280
        height: root.height
        contentItem: Item {
            id: drawerPane
            objectName: "drawerPane"
        }
    }
}
