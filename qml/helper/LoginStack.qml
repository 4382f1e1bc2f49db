import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// Covers the assistant's pages until the primary vault is open: the first
// set-up page while there is no vault, the unlock page while it is locked.
Rectangle {
    id: overlay
    objectName: "loginStack"
    property var actions
    // The vault states as the program numbers them.
    readonly property int noVault: 0
    readonly property int lockedVault: 1
    readonly property int vaultState: cPrimaryVault.state
    property url loginPageUrl: "qrc:/qml/components/login/LoginPage.qml"
    readonly property var authenticator: cLoginAuthManager.authenticator

    visible: vaultState === noVault || vaultState === lockedVault
    color: palette.window
    SystemPalette { id: palette }

    // Takes the clicks that would otherwise reach the pages beneath.
    MouseArea { anchors.fill: parent }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0
        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 6
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "moreButton"
                text: "\u22EF"
                onClicked: moreMenu.open()
                Menu {
                    id: moreMenu
                    objectName: "moreMenu"
                    MenuItem { action: overlay.actions.showKelvraAction }
                    MenuItem { action: overlay.actions.makeHelperStickyAction }
                    MenuItem { action: overlay.actions.quitKelvraAction }
                }
            }
            CloseTool { onClicked: cHelperWindow.hide() }
        }
        Label {
            objectName: "lockNotice"
            visible: overlay.vaultState === overlay.lockedVault && text.length > 0
            Layout.fillWidth: true
            Layout.margins: 8
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: cHelperUiContext.headerText
        }
        Label {
            objectName: "authError"
            visible: overlay.vaultState === overlay.lockedVault && text.length > 0
            Layout.fillWidth: true
            Layout.margins: 8
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            color: "#b00020"
            text: overlay.authenticator ? overlay.authenticator.errorMessage : ""
        }
        Loader {
            id: content
            objectName: "lockContent"
            Layout.fillWidth: true
            Layout.fillHeight: true
            active: overlay.visible
            sourceComponent: overlay.vaultState === overlay.noVault ? firstSetup : null
            source: overlay.vaultState === overlay.lockedVault ? overlay.loginPageUrl : ""
            onLoaded: if (overlay.vaultState === overlay.lockedVault && item.isHelper !== undefined) item.isHelper = true
        }
    }

    Component { id: firstSetup; FirstSetupHelper { actions: overlay.actions } }
}
