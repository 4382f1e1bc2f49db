import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The assistant window's root: one page per state, the close button and the
// notice of a change the channel could not store.
Rectangle {
    id: helperRoot
    objectName: "helperRoot"
    width: cRootWindowWidth
    height: cRootWindowHeight
    color: systemPalette.window
    border.color: systemPalette.mid

    SystemPalette { id: systemPalette }

    readonly property int pairingState: 2
    readonly property int authorizingState: 1
    readonly property int blockerState: 11
    readonly property int state_: cHelperUiContext.state

    function pageFor(state) {
        if (state === pairingState)
            return pairPage
        if (state === authorizingState)
            return authorizePage
        if (state === blockerState)
            return blockerPage
        return listPage
    }

    Shortcut {
        sequence: "Escape"
        onActivated: {
            if (helperRoot.state_ === helperRoot.pairingState)
                cPairingHandler.handlePairUserCancelled()
            else
                cHelperWindow.hide()
        }
    }

    Connections {
        target: cMessagingHelper
        function onSaveUpdateFailed(itemUuid, vaultUuid) { failureNotice.visible = true }
    }
    Connections {
        target: cHelperUiContext
        function onWindowVisibleChanged(visible) { if (!visible) failureNotice.visible = false }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 6
            Label {
                Layout.fillWidth: true
                text: cHelperUiContext.headerText
                elide: Text.ElideRight
                font.bold: true
            }
            ToolButton {
                objectName: "closeButton"
                text: "\u2715"
                onClicked: helperRoot.state_ === helperRoot.pairingState
                           ? cPairingHandler.handlePairUserCancelled() : cHelperWindow.hide()
            }
        }

        Label {
            id: failureNotice
            objectName: "failureNotice"
            visible: false
            Layout.fillWidth: true
            Layout.margins: 8
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: qsTr("The login could not be saved. Try again from the browser.")
        }

        Loader {
            id: pageLoader
            objectName: "pageLoader"
            Layout.fillWidth: true
            Layout.fillHeight: true
            sourceComponent: helperRoot.pageFor(helperRoot.state_)
        }
    }

    Component { id: pairPage; PairHelper {} }
    Component { id: authorizePage; AuthorizeHelper {} }
    Component { id: blockerPage; SophosWarningPage {} }
    Component { id: listPage; HelperListPage {} }
}
