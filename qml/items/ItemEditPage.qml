import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtQuick.Window 2.2
import Kelvra 1.0
import "../screens.js" as Screens
import "../tools/generator/GeneratorLaunchType.js" as LaunchType

// The item editor: the user's changes go into the editor's models at once and
// reach the core when Save is pressed; a refused save keeps every edit and says why.
Pane {
    id: page

    property var editModel: gEditModel
    // Absent where the editor is shown without the item page (the generator's own tests).
    property var detailModel: typeof gDetailModel !== "undefined" ? gDetailModel : null
    property bool webformOpen: false
    property var fields: []
    property var tags: []
    property var attachments: []
    property string errorText: ""
    property string siteIconText: ""

    // Where the editor can be left without saving, Cancel sits beside Save.
    property bool cancellable: false

    signal saved()
    signal cancelled()

    function refresh() {
        fields = editModel.fieldsModel.items()
        refreshLists()
        titleField.text = editModel.itemTitle
        noteField.load(editModel.itemNote)
        flick.contentY = 0
        errorText = ""
        siteIconText = ""
        focusTimer.restart()
    }

    function holdsFocus() {
        for (let item = page.Window.activeFocusItem; item; item = item.parent)
            if (item === page)
                return true
        return false
    }

    // The editor opens ready for typing, once its pane has switched to it and a
    // page it was chosen on has left the window's stack (which then hands out the focus).
    Timer {
        id: focusTimer
        interval: 300
        // Not once the user has gone into a field of the page: the keys stay where they were typed.
        onTriggered: if (page.visible && !page.holdsFocus()) titleField.forceActiveFocus()
    }

    // Typed text becomes protected text before it reaches the field list.
    function storeValue(index, text) {
        crypto.setText(text)
        editModel.fieldsModel.setValue(index, crypto.data)
        crypto.setText("")
    }

    SecureText { id: crypto }

    // The tools' generator fills a password field with protected text; one
    // generator serves the page's fields and goes with the page.
    property var generatorPopup: null
    property var generatorTarget: null
    function openGenerator(index, shownField) {
        if (!generatorPopup) {
            const component = Qt.createComponent(Screens.url("GeneratorPopup"))
            if (component.status !== Component.Ready)
                return null
            generatorPopup = component.createObject(page, { launchType: LaunchType.edit })
            generatorPopup.filled.connect(function (protectedText) {
                editModel.fieldsModel.setValue(generatorTarget.index, protectedText)
                generatorTarget.field.showProtected(protectedText)
            })
        }
        generatorTarget = { index: index, field: shownField }
        generatorPopup.open()
        return generatorPopup
    }

    Connections {
        target: page.editModel
        function onReload() { page.refresh() }
        function onSaveFailed(message) { page.errorText = message }
        function onSaveSucceeded() { page.errorText = ""; page.saved() }
        function onShowFavIconErrorMessageWithTitle(message, title) { page.siteIconText = title + ": " + message }
        function onShowFavIconFetchInProgress() { page.siteIconText = qsTr("Looking up the website icon…") }
        function onFavIconIsInUseChanged(inUse) { if (inUse) page.siteIconText = "" }
    }
    Connections {
        target: page.editModel.attachmentsModel
        function onAttachmentIsLarge(path) { page.errorText = qsTr("%1 is too large to attach.").arg(path) }
        function onAttachmentCouldNotRead(path) { page.errorText = qsTr("%1 could not be read.").arg(path) }
    }
    Component.onCompleted: refresh()

    LoginWebformPage {
        objectName: "loginWebformPage"
        anchors.fill: parent
        visible: page.webformOpen
        detailModel: page.detailModel
        onDone: page.webformOpen = false
    }

    // Brings a control the user moved to into view; the form is taller than a small window.
    function ensureVisible(control) {
        const top = control.mapToItem(form, 0, 0).y
        const bottom = top + control.height
        if (top < flick.contentY)
            flick.contentY = Math.max(0, top - 8)
        else if (bottom > flick.contentY + flick.height)
            flick.contentY = Math.min(flick.contentHeight - flick.height, bottom - flick.height + 8)
    }

    // Whatever control of the form takes the focus (Tab, a click) scrolls into view.
    function isInForm(item) {
        for (let p = item; p; p = p.parent)
            if (p === form)
                return true
        return false
    }
    Connections {
        target: page.Window.window
        ignoreUnknownSignals: true
        function onActiveFocusItemChanged() {
            const item = page.Window.activeFocusItem
            if (item && page.visible && page.isInForm(item))
                page.ensureVisible(item)
        }
    }

    Flickable {
        id: flick
        objectName: "editFlickable"
        anchors.fill: parent
        visible: !page.webformOpen
        contentWidth: width
        contentHeight: form.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "editScrollBar"; policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: form
        width: flick.width - 14
        spacing: 4

        Label { text: page.editModel.pageTitle; font.pixelSize: 20; font.bold: true }

        TextField {
            id: titleField
            objectName: "titleField"
            placeholderText: qsTr("Title")
            Layout.fillWidth: true
            onTextEdited: page.editModel.setItemTitle(text)
        }

        RowLayout {
            Layout.fillWidth: true
            Image {
                objectName: "itemIcon"
                sourceSize: Qt.size(32, 32)
                source: page.editModel.favIconIsInUse ? page.editModel.itemIconFavIconPath : page.editModel.itemIconPath
            }
            CheckBox {
                objectName: "siteIconBox"
                text: qsTr("Website icon")
                // The editor decides: the box shows whether its site icon is in use, and a click
                // asks for the other state. Whatever a click or a double click did to the box, it
                // shows the editor's state again.
                checked: page.editModel.favIconIsInUse
                onToggled: checked = Qt.binding(function() { return page.editModel.favIconIsInUse })
                onClicked: page.editModel.useFavicon(!page.editModel.favIconIsInUse)
            }
            Label {
                objectName: "siteIconMessage"
                visible: page.siteIconText !== ""
                text: page.siteIconText
                textFormat: Text.StyledText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }

        Repeater {
            model: page.fields
            delegate: RowLayout {
                Layout.fillWidth: true
                Label { text: modelData.label || ""; Layout.preferredWidth: 140 }
                TextField {
                    id: valueField
                    objectName: "fieldEdit_" + (modelData.label || "")
                    visible: modelData.type !== "section"
                    echoMode: modelData.sensitive ? TextInput.Password : TextInput.Normal
                    Layout.fillWidth: true
                    function showProtected(value) { shown.data = value; text = shown.text; shown.setText("") }
                    Component.onCompleted: showProtected(modelData.value || "")
                    onTextEdited: page.storeValue(index, text)
                    SecureText { id: shown }
                }
                Button {
                    objectName: "generate_" + (modelData.label || "")
                    visible: modelData.type === "password"
                    text: qsTr("Generate")
                    onClicked: page.openGenerator(index, valueField)
                }
            }
        }

        Label { text: qsTr("Notes") }
        TextArea {
            id: noteField
            objectName: "noteField"
            Layout.fillWidth: true
            Layout.minimumHeight: page.editModel.isItemOfNoteType ? 160 : 60
            wrapMode: TextEdit.Wrap
            selectByMouse: true
            placeholderText: qsTr("Notes")
            background: Rectangle { border.color: noteField.activeFocus ? "#2a82f8" : "#c0c0c0"; color: "transparent" }
            // Only the user's typing is stored; loading the item's note is not an edit.
            property bool loading: false
            onTextChanged: {
                if (loading)
                    return
                crypto.setText(text)
                page.editModel.setItemNote(crypto.data)
                crypto.setText("")
            }
            // Tab types a tab here; Ctrl+Tab goes on to the next control, as in other editors.
            Keys.onPressed: {
                if (event.key === Qt.Key_Tab && event.modifiers & Qt.ControlModifier) {
                    const next = noteField.nextItemInFocusChain(true)
                    if (next)
                        next.forceActiveFocus(Qt.TabFocusReason)
                    event.accepted = true
                }
            }
            function load(value) {
                loading = true
                noteShown.data = value || ""
                text = noteShown.text
                noteShown.setText("")
                loading = false
            }
            SecureText { id: noteShown }
        }

        Label { objectName: "editTags"; text: qsTr("Tags: %1").arg(page.tags.join(", ")) }
        RowLayout {
            Layout.fillWidth: true
            TextField { id: tagField; objectName: "tagField"; placeholderText: qsTr("New tag"); Layout.fillWidth: true }
            Button {
                objectName: "addTagButton"
                text: qsTr("Add tag")
                onClicked: { page.editModel.tagsModel.append(tagField.text); tagField.text = ""; page.refreshLists() }
            }
        }

        Label { objectName: "editAttachments"; text: qsTr("Attachments: %1").arg(page.attachments.join(", ")) }
        RowLayout {
            Layout.fillWidth: true
            TextField { id: fileField; objectName: "fileField"; placeholderText: qsTr("File to attach"); Layout.fillWidth: true }
            Button {
                objectName: "addFileButton"
                text: qsTr("Add attachment")
                onClicked: { page.editModel.attachmentsModel.addAttachmentsFromFileUrls([fileField.text]); fileField.text = ""; page.refreshLists() }
            }
        }

        Label {
            objectName: "saveError"
            visible: page.errorText !== ""
            text: page.errorText
            color: "#c62828"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            Button {
                objectName: "saveButton"
                text: qsTr("Save")
                onClicked: page.editModel.saveAction()
            }
            Button {
                objectName: "cancelEditButton"
                visible: page.cancellable
                text: qsTr("Cancel")
                onClicked: page.cancelled()
            }
            Button {
                objectName: "webformButton"
                text: qsTr("Login Webform")
                // The saved form belongs to a stored item: the one the item page shows.
                visible: !!page.editModel.isUpdate && !!page.detailModel && !!page.detailModel.showingItem
                onClicked: page.webformOpen = true
            }
        }

    }
    }

    function refreshLists() {
        var tagRows = []
        for (var i = 0; i < editModel.tagsModel.rowCount() - 1; ++i)
            tagRows.push(editModel.tagsModel.get(i).value)
        tags = tagRows
        var files = []
        for (var j = 0; j < editModel.attachmentsModel.rowCount(); ++j)
            files.push(editModel.attachmentsModel.get(j).name)
        attachments = files
    }
}
