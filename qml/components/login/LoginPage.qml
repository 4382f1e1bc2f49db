import QtQuick 2.12
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../../controls"
import "../../globals"

// The unlock page: the current authenticator's screen with its standby button,
// the unlock button and, in the portable edition, the data folder in use.
KelvraPage {
    id: page
    objectName: "LoginPage"

    property bool isHelper: false
    property bool isFirstTime: false
    readonly property bool moveIn: cPrimaryVault.state === KelvraEnum.VaultState_Locked
    readonly property var authenticator: cLoginAuthManager.authenticator
    readonly property bool authRunning: !!authenticator && authenticator.running
    readonly property bool errorShown: !!authenticator && authenticator.errorMessage !== ""
    readonly property alias authenticatorLoader: authenticatorLoader
    readonly property alias standbyLoader: standbyLoader
    readonly property alias unlockButton: unlockButton
    readonly property alias busyIndicator: busyIndicator
    readonly property alias capsLockPopup: capsLockPopup
    readonly property alias portableBar: portableBar

    signal slidOut()

    hideTitleBar: true
    state: moveIn ? "moveIn" : "moveOut"
    background: Rectangle { color: Theme.bgcolor }

    function finishSlideOut() {
        slidOut()
        if (gPageStack.currentItem === page)
            gPageStack.pop()
        gVaultModel.handleAppLockStateLater(false)
    }

    Connections {
        target: cLoginAuthManager
        function onShowCapsLockWarning() { capsLockPopup.open() }
    }

    Item {
        id: slider
        objectName: "slider"
        width: parent.width
        height: parent.height - (portableBar.visible ? portableBar.height : 0)

        Item {
            id: upperPane
            objectName: "upperPane"
            width: Math.min(360, parent.width - 40)
            height: parent.height * 0.6
            anchors.horizontalCenter: parent.horizontalCenter

            Loader {
                id: authenticatorLoader
                objectName: "authenticatorLoader"
                width: parent.width
                anchors.bottom: parent.bottom
                anchors.bottomMargin: standbyLoader.height + 24
                source: !!page.authenticator && page.authenticator.qmlUiPath !== ""
                        ? page.authenticator.qmlUiPath : ""
                onLoaded: {
                    item.isForHelper = page.isHelper
                    page.focusedControl = item.focusField ? item.focusField : page.focusEater
                    if (item.focusField)
                        item.focusField.forceActiveFocus()
                }
            }

            Loader {
                id: standbyLoader
                objectName: "standbyLoader"
                anchors.horizontalCenter: parent.horizontalCenter
                y: cDeviceInfo.mode === "mobile" ? 0 : parent.height - height
                source: cLoginAuthManager.standby
                enabled: !cLoginAuthManager.externalWindowOpened
            }
        }

        Item {
            id: lowerPane
            objectName: "lowerPane"
            width: upperPane.width
            anchors.top: upperPane.bottom
            anchors.topMargin: 16
            anchors.horizontalCenter: parent.horizontalCenter
            height: 60

            Button {
                id: unlockButton
                objectName: "unlockButton"
                anchors.horizontalCenter: parent.horizontalCenter
                width: 160
                text: !!page.authenticator ? page.authenticator.action : ""
                enabled: !!page.authenticator && page.authenticator.actionEnabled
                focusPolicy: Qt.NoFocus
                onClicked: {
                    if (authenticatorLoader.item)
                        authenticatorLoader.item.authenticate()
                }
            }

            BusyIndicator {
                id: busyIndicator
                objectName: "busyIndicator"
                anchors.centerIn: unlockButton
                visible: page.authRunning
                running: visible
            }
        }
    }

    Rectangle {
        id: portableBar
        objectName: "portableBar"
        visible: cVersionInfo.isPortable && !page.isHelper
        width: parent.width
        height: 72
        anchors.bottom: parent.bottom
        color: Theme.bgColorLight

        Column {
            anchors.left: parent.left
            anchors.leftMargin: 16
            anchors.right: chooseButton.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Label {
                width: parent.width
                text: qsTr("KelvraPortable is ready to start with last accessed database")
                color: Theme.textcolor
                elide: Text.ElideRight
            }
            Label {
                objectName: "dataLocation"
                width: parent.width
                text: cPreferences.rootDataLocation
                color: Theme.whiteHalfOpaque
                elide: Text.ElideMiddle
            }
        }
        Button {
            id: chooseButton
            objectName: "chooseButton"
            text: qsTr("Choose")
            focusPolicy: Qt.NoFocus
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            onClicked: cPreferences.chooseAnotherLocationInPortable()
        }
    }

    NotificationPopup {
        id: capsLockPopup
        objectName: "capsLockPopup"
        title: qsTr("Caps Lock is On")
        x: (page.width - width) / 2
        y: page.height / 2
    }

    states: [
        State {
            name: "moveIn"
            PropertyChanges { target: slider; y: 0; opacity: 1 }
            PropertyChanges { target: authenticatorLoader; visible: true }
            PropertyChanges { target: standbyLoader; visible: true }
            PropertyChanges {
                target: unlockButton
                visible: unlockButton.text !== "" && !page.authRunning && !page.errorShown
            }
        },
        State {
            name: "moveOut"
            PropertyChanges { target: slider; y: -page.height; opacity: 0 }
            PropertyChanges { target: authenticatorLoader; visible: false }
            PropertyChanges { target: standbyLoader; visible: false }
            PropertyChanges { target: unlockButton; visible: false }
        }
    ]

    transitions: [
        Transition {
            to: "moveIn"
            SequentialAnimation {
                NumberAnimation { target: slider; property: "opacity"; duration: page.isFirstTime ? 0 : 200 }
                NumberAnimation {
                    target: slider; property: "y"; duration: page.isFirstTime ? 0 : 600
                    easing.type: Easing.OutCubic
                }
            }
        },
        Transition {
            to: "moveOut"
            SequentialAnimation {
                NumberAnimation { target: slider; properties: "y,opacity"; duration: 300; easing.type: Easing.InCubic }
                ScriptAction { script: page.finishSlideOut() }
            }
        }
    ]
}
