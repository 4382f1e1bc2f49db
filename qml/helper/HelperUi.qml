import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../globals/links.js" as LinkText

// The assistant's page host: a page stack whose first page is the item list,
// the page of each assistant state above it, the item, editor and settings
// pages pushed over those, and the lock overlay above everything.
Item {
    id: host
    objectName: "helperUi"
    property var actions
    property var uiState

    readonly property alias gPageStack: stack
    readonly property int state_: cHelperUiContext.state
    readonly property int readyVault: 2

    // The page of each assistant state; the others show the list.
    readonly property var statePages: ({
        1: authorizePage, 2: pairPage, 3: addPage, 4: updatePage, 6: changePwdPage,
        7: addUrlPage, 8: updatePwdPage, 9: confirmUpdatePage, 10: warningPage, 11: blockerPage
    })
    readonly property var subPages: ({ detail: detailPage, edit: editPage, settings: settingsPage })

    function currentPage() { return stack.currentItem }

    // Back to the list, then the page of the state on top of it.
    function showStatePage(state) {
        stack.pop(null, StackView.Immediate)
        if (statePages[state] !== undefined)
            stack.push(statePages[state], {}, StackView.Immediate)
    }
    function resetPages() { showStatePage(host.state_) }
    function pushPage(name) { return stack.push(subPages[name], {}, StackView.Immediate) }
    function back() {
        if (stack.depth > 1)
            stack.pop(StackView.Immediate)
    }

    // Help pages that no web browser opened are told on the window's notice line.
    readonly property var tellUnopened: function () {
        failureNotice.text = qsTr("The page could not be opened. Please check that a web browser is installed.")
    }
    Component.onCompleted: {
        LinkText.setUnopenedHandler(tellUnopened)
        resetPages()
    }
    Component.onDestruction: LinkText.clearUnopenedHandler(tellUnopened)
    Connections {
        target: cHelperUiContext
        function onStateChanged() { host.showStatePage(host.state_) }
        function onWindowVisibleChanged(visible) {
            // The main window's actions stay off while the assistant shows.
            cPreferences.isHelperActive = visible
            if (visible)
                return
            failureNotice.text = ""
            // "Pin Detail Page" keeps the chosen item open for the next time.
            const top = stack.currentItem
            const pinned = cPreferences.isDetailHelperSticky && top && top.objectName === "detailPage"
            // A hide is often only the window losing focus: an editor with unsaved
            // edits stays for the next opening instead of dropping them unasked.
            const editing = top && top.objectName === "editPage" && top.hasEdits()
            if (!pinned && !editing)
                host.resetPages()
        }
    }
    // A lock takes every page that shows an item away.
    Connections {
        target: cPrimaryVault
        function onStateChanged() {
            if (cPrimaryVault.state !== host.readyVault)
                host.resetPages()
        }
    }
    Connections {
        target: cMessagingHelper
        function onSaveUpdateFailed(itemUuid, vaultUuid) {
            failureNotice.text = qsTr("The login could not be saved. Try again from the browser.")
        }
        function onUrlUnopened(url) { host.tellUnopened(url) }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 1
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 6
            PlainTitlebar { vaultOpen: !host.uiState.locked }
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
                    MenuItem { action: host.actions.settingsAction }
                    MenuItem { action: host.actions.manualSaveAction; visible: cHelperListModel.saveWebformEnabled; height: visible ? implicitHeight : 0 }
                    MenuItem { action: host.actions.generatePasswordAction }
                    MenuSeparator {}
                    MenuItem { action: host.actions.copyUsernameAction }
                    MenuItem { action: host.actions.copyPasswordAction }
                    MenuItem { action: host.actions.copyUrlAction }
                    MenuItem { action: host.actions.copyTotpAction }
                    MenuSeparator {}
                    MenuItem { action: host.actions.makeHelperStickyAction }
                    MenuItem { action: host.actions.lockAction }
                    MenuItem { action: host.actions.showKelvraAction }
                    MenuItem { action: host.actions.reportIssueAction }
                    MenuItem { action: host.actions.quitKelvraAction }
                }
            }
            // Above every page: the close tool they all have.
            CloseTool {
                objectName: "closeButton"
                onClicked: host.state_ === 2 ? cPairingHandler.handlePairUserCancelled() : cHelperWindow.hide()
            }
        }

        Label {
            id: failureNotice
            objectName: "failureNotice"
            visible: text !== ""
            Layout.fillWidth: true
            Layout.margins: 8
            wrapMode: Text.WordWrap
            color: "#b00020"
        }

        StackView {
            id: stack
            objectName: "pageStack"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            // The list stays alive beneath the other pages: its rows are not
            // torn down while a browser request changes page.
            initialItem: HelperListPage {
                onOpenDetail: host.pushPage("detail")
                onOpenEditor: host.pushPage("edit")
            }
        }
    }

    Component { id: pairPage; PairHelper {} }
    Component { id: authorizePage; AuthorizeHelper {} }
    Component { id: blockerPage; SophosWarningPage {} }
    Component { id: addPage; AddHelper {} }
    Component { id: updatePage; UpdateHelper {} }
    Component { id: changePwdPage; ChangePwdHelper { onOpenDetail: host.pushPage("detail") } }
    Component { id: addUrlPage; AddUrlHelper {} }
    Component { id: updatePwdPage; UpdatePwdHelper {} }
    Component { id: confirmUpdatePage; ConfirmUpdateHelper {} }
    Component { id: warningPage; WarningHelper {} }
    Component {
        id: detailPage
        HelperDetailPage {
            onBack: host.back()
            onEdit: host.pushPage("edit")
        }
    }
    Component { id: editPage; HelperEditPage { onBack: host.back() } }
    Component { id: settingsPage; SettingsHelper { onBack: host.back() } }

    LoginStack {
        objectName: "loginStack"
        anchors.fill: parent
        anchors.margins: 1
        z: 10
        actions: host.actions
    }
}
