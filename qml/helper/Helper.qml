import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The assistant window's root: one page per state, the lock overlay above
// them, the shared actions, the close button and the notice of a change the
// channel could not store.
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
    // Below the list: "detail" or "edit" of the chosen item, or "settings".
    property string subPage: ""
    readonly property int readyVault: 2

    readonly property QtObject gUIState: QtObject {
        readonly property bool locked: cPrimaryVault.state !== helperRoot.readyVault
    }
    readonly property HelperActions gActions: HelperActions {
        locked: helperRoot.gUIState.locked
        onSettingsRequested: helperRoot.subPage = "settings"
        onGeneratorRequested: generator.open()
    }

    // The page of each assistant state; the list (and its item pages) otherwise.
    // The list page stays alive beneath the others, as the first page of a
    // stack would: its rows are not torn down while a browser request changes page.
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
        if (sub === "settings")
            return settingsPage
        return null
    }

    function currentPage() { return pageLoader.item ? pageLoader.item : listPageItem }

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
            PlainTitlebar { vaultOpen: !helperRoot.gUIState.locked }
            Label {
                Layout.fillWidth: true
                text: cHelperUiContext.headerText
                textFormat: Text.PlainText
                elide: Text.ElideRight
            }
            ToolButton {
                objectName: "helperMoreButton"
                text: "\u22EF"
                onClicked: helperMenu.open()
                Menu {
                    id: helperMenu
                    objectName: "helperMenu"
                    MenuItem { action: helperRoot.gActions.settingsAction }
                    MenuItem { action: helperRoot.gActions.manualSaveAction; visible: cHelperListModel.saveWebformEnabled; height: visible ? implicitHeight : 0 }
                    MenuItem { action: helperRoot.gActions.generatePasswordAction }
                    MenuSeparator {}
                    MenuItem { action: helperRoot.gActions.copyUsernameAction }
                    MenuItem { action: helperRoot.gActions.copyPasswordAction }
                    MenuItem { action: helperRoot.gActions.copyUrlAction }
                    MenuItem { action: helperRoot.gActions.copyTotpAction }
                    MenuSeparator {}
                    MenuItem { action: helperRoot.gActions.makeHelperStickyAction }
                    MenuItem { action: helperRoot.gActions.lockAction }
                    MenuItem { action: helperRoot.gActions.showKelvraAction }
                    MenuItem { action: helperRoot.gActions.reportIssueAction }
                    MenuItem { action: helperRoot.gActions.quitKelvraAction }
                }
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

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true
            HelperListPage {
                id: listPageItem
                anchors.fill: parent
                visible: pageLoader.item === null
                onOpenDetail: helperRoot.subPage = "detail"
                onOpenEditor: helperRoot.subPage = "edit"
            }
            Loader {
                id: pageLoader
                objectName: "pageLoader"
                anchors.fill: parent
                sourceComponent: helperRoot.pageFor(helperRoot.state_, helperRoot.subPage)
            }
        }
    }

    Component { id: pairPage; PairHelper {} }
    Component { id: authorizePage; AuthorizeHelper {} }
    Component { id: blockerPage; SophosWarningPage {} }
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
    Component { id: settingsPage; SettingsHelper { onBack: helperRoot.subPage = "" } }

    LoginStack {
        objectName: "loginStack"
        anchors.fill: parent
        anchors.margins: 1
        z: 10
        actions: helperRoot.gActions
    }

    // The generator of the main program, in the assistant's window; made on first use.
    Loader {
        id: generator
        objectName: "generatorLoader"
        anchors.fill: parent
        active: false
        function open() {
            active = true
            if (!item)
                return
            item.width = Math.min(item.width, helperRoot.width)
            item.open()
        }
        source: active ? "qrc:/qml/tools/generator/GeneratorPopup.qml" : ""
    }
}
