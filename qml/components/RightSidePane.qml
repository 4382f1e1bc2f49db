import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../items"

// The detail pane of the main page: the selected item's page, or its editor
// while the editor model holds an item to edit (a new one or the page's item).
Pane {
    id: pane
    objectName: "rightSidePane"

    property var detailModel: gDetailModel
    property var editModel: gEditModel
    property bool editing: false
    readonly property alias detailPage: detailPage
    readonly property alias editPage: editPage

    padding: 0

    // The window's item actions act on the item this pane shows, wherever it is shown;
    // the narrow window's own detail page tells for itself while it is open.
    readonly property bool showsItem: visible && !!detailModel && detailModel.showingItem
    function tellItemVisible() {
        if (showsItem)
            gUIState.itemVisible = true
        else if (!gUIState.detailVisible)
            gUIState.itemVisible = false
    }
    onShowsItemChanged: tellItemVisible()
    Component.onCompleted: tellItemVisible()
    // The narrow window's item page clears the flag as it goes, possibly after this pane shows the
    // item again in the wide window: a pane that shows the item says so again.
    Connections {
        target: gUIState
        function onItemVisibleChanged() {
            if (!gUIState.itemVisible && pane.showsItem)
                Qt.callLater(pane.tellItemVisible)
        }
    }

    function leaveEditor() {
        editing = false
        if (detailModel && detailModel.showingItem)
            detailPage.refresh()
        const next = afterLeave
        afterLeave = null
        if (next)
            next()
    }

    // What the user asked for while the editor held changes: it runs once the editor is left.
    property var afterLeave: null

    // Leaving the editor with unsaved changes asks first: Yes saves (and leaves once
    // stored), No drops the changes, Cancel stays in the editor. `then` runs once it is left.
    function requestLeave(then) {
        if (!editing)
            return
        afterLeave = then || null
        if (!editModel.checkIfAnyUpdate()) {
            leaveEditor()
            return
        }
        const dialog = gPageStack.push(Qt.resolvedUrl("../controls/EditConfirmationDialog.qml"), {
            objectName: "saveChangesDialog",
            titleText: qsTr("Warning"),
            messageText: qsTr("Do you want to save the changes?"),
            acceptButtonText: qsTr("Yes"),
            rejectButtonText: qsTr("No")
        })
        dialog.accepted.connect(function () { pane.editModel.saveAction() })
        dialog.rejected.connect(function () { pane.leaveEditor() })
        dialog.cancelled.connect(function () { pane.afterLeave = null })
    }

    // Another item about to take the editor's place (New Item, Edit, Duplicate) asks the
    // editor on screen first, so its changes are not dropped unasked.
    Connections {
        target: gRootItem
        function onEditorLeaveRequested(action) {
            if (gRootItem.editorLeaveTaken || !pane.editing || !pane.visible)
                return
            gRootItem.editorLeaveTaken = true
            pane.requestLeave(action)
        }
    }

    // The editor model reloads whenever it is handed an item to edit.
    Connections {
        target: pane.editModel
        function onReload() { pane.editing = true }
        // A refused save stays in the editor, and what was to follow it is not done.
        function onSaveFailed() { pane.afterLeave = null }
    }

    // A selection made while editing keeps the editor, so no edit is lost.
    Label {
        objectName: "noItemLabel"
        anchors.centerIn: parent
        visible: !pane.editing && !(pane.detailModel && pane.detailModel.showingItem)
        text: qsTr("No item selected")
        opacity: 0.6
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: pane.editing ? 1 : 0
        visible: pane.editing || (pane.detailModel && pane.detailModel.showingItem)

        ItemDetailPage {
            id: detailPage
            objectName: "detailPage"
            detailModel: pane.detailModel
        }

        ItemEditPage {
            id: editPage
            objectName: "editPage"
            editModel: pane.editModel
            cancellable: true
            onSaved: pane.leaveEditor()
            onCancelled: pane.requestLeave()
        }
    }

    Keys.onEscapePressed: {
        if (editing)
            requestLeave()
        else
            event.accepted = false
    }

    // Share acts on the item on screen: the pane that shows it answers.
    Connections {
        target: gActions.shareAction
        function onTriggerDelayed() {
            if (pane.showsItem && !pane.editing)
                pane.detailPage.share()
        }
    }
}
