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
    // Below the list: "detail" or "edit" of the chosen item.
    property string subPage: ""

    // The page of each assistant state; the list (and its item pages) otherwise.
    readonly property var statePages: ({
        1: authorizePage, 2: pairPage, 3: addPage, 4: updatePage, 6: changePwdPage,
        7: addUrlPage, 8: updatePwdPage, 9: confirmUpdatePage, 10: warningPage, 11: blockerPage
    })

    function pageFor(state, sub) {
        if (statePages[state] !== undefined)
            return statePages[state]
        if (sub === "detail")
            return detailPage
        if (sub === "edit")
            return editPage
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
        function onWindowVisibleChanged(visible) {
            if (!visible) {
                failureNotice.visible = false
                helperRoot.subPage = ""
            }
        }
        function onStateChanged() { helperRoot.subPage = "" }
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
            sourceComponent: helperRoot.pageFor(helperRoot.state_, helperRoot.subPage)
        }
    }

    Component { id: pairPage; PairHelper {} }
    Component { id: authorizePage; AuthorizeHelper {} }
    Component { id: blockerPage; SophosWarningPage {} }
    Component {
        id: listPage
        HelperListPage {
            onOpenDetail: helperRoot.subPage = "detail"
            onOpenEditor: helperRoot.subPage = "edit"
        }
    }
    Component { id: addPage; AddHelper {} }
    Component { id: updatePage; UpdateHelper {} }
    Component { id: changePwdPage; ChangePwdHelper {} }
    Component { id: addUrlPage; AddUrlHelper {} }
    Component { id: updatePwdPage; UpdatePwdHelper {} }
    Component { id: confirmUpdatePage; ConfirmUpdateHelper {} }
    Component { id: warningPage; WarningHelper {} }
    Component {
        id: detailPage
        HelperDetailPage {
            onBack: helperRoot.subPage = ""
            onEdit: helperRoot.subPage = "edit"
        }
    }
    Component { id: editPage; HelperEditPage { onBack: helperRoot.subPage = "" } }
}
