import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtQuick.Window 2.2
import Kelvra 1.0
import "../controls"
import "../components/vaults"
import "../screens.js" as Screens
import "../tools/generator/GeneratorLaunchType.js" as LaunchType

// The item editor: the user's changes go into the editor's models at once and
// reach the core when Save is pressed; a refused save keeps every edit and says why.
Pane {
    id: page

    property var editModel: gEditModel
    // Absent where the editor is shown without the item page (the generator's own tests).
    property var detailModel: gDetailModel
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
        fieldTypes = listFieldTypes()
        refreshLists()
        titleField.text = editModel.itemTitle
        noteField.load(editModel.itemNote)
        tagSuggestions = []
        iconPickerOpen = false
        showVault()
        flick.contentY = 0
        errorText = ""
        siteIconText = ""
        focusAtLoad = page.Window.activeFocusItem
        opening = true
        takeKeys()
        focusTimer.restart()
    }

    // From loading until the stack has settled, keys typed into the shown editor go to the title,
    // not to a control the stack hands the focus to meanwhile.
    property bool opening: false
    function takeKeys() {
        if (page.visible && (!page.holdsFocus() || page.Window.activeFocusItem === page.focusAtLoad))
            titleField.forceActiveFocus()
    }
    onVisibleChanged: if (opening) takeKeys()

    // Where the keys were when the item was loaded: a control of this page that kept them
    // from the previous item (the Save that was pressed) is not the user going into a field.
    property var focusAtLoad: null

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
        onTriggered: {
            page.takeKeys()
            page.opening = false
        }
    }

    // The types a field can take, as the item page's type list offers them.
    property var fieldTypes: []
    readonly property var typesModel: detailModel ? detailModel.fieldTypesModel : null
    function listFieldTypes() {
        // The card types are offered for cards only.
        if (typesModel)
            typesModel.showCCTypes = editModel.itemCategoryUUID === "creditcard"
        const types = []
        for (let i = 0; typesModel && i < typesModel.rowCount(); ++i)
            types.push(typesModel.get(i))
        return types
    }

    // The rows are drawn from a copy of the field list, taken again after every change
    // to the list itself; the keys then go back to the row that changed.
    function reloadFields(focusRow, focusValue) {
        fields = editModel.fieldsModel.items()
        if (focusRow === undefined)
            return
        Qt.callLater(function () {
            const row = fieldRows.itemAt(Math.min(focusRow, fieldRows.count - 1))
            if (!row)
                return
            if (focusValue)
                row.focusValue()
            else
                row.focusOptions()
        })
    }

    // The field as the editor holds it now, typed values included.
    function currentField(index) { return editModel.fieldsModel.items()[index] }

    function fieldData(field, changes) {
        const data = { label: field.label, value: field.value, type: field.type, sensitive: field.sensitive,
                       expiry: field.expiry, excluded: field.excluded }
        for (const key in changes)
            data[key] = changes[key]
        return data
    }

    // The section a field is added to, by its number; empty: at the end of the item.
    property string addToSection: ""
    function openAddFieldMenu(section, under) {
        addToSection = section
        addFieldMenu.popup(under, 0, under.height)
    }

    function addField(typeIndex) {
        const type = typesModel.typeForIndex(typeIndex)
        const field = { type: type, label: fieldTypes[typeIndex].value, value: "",
                        item_field_uid: editModel.fieldsModel.generateCustomUIDforNewField() }
        // A field added to a section goes to the top of it.
        if (addToSection !== "")
            editModel.fieldsModel.appendInSection(field, addToSection)
        else
            editModel.fieldsModel.append(field)
        const at = addToSection !== "" ? editModel.fieldsModel.indexOfUuid(addToSection) + 1
                                       : editModel.fieldsModel.items().length - 1
        addToSection = ""
        if (typesModel.isTypeOnIndexShouldBeSensitive(typeIndex))
            editModel.fieldsModel.setFieldData(at, fieldData(currentField(at), { sensitive: 1 }))
        reloadFields(at, true)
    }

    function removeField(index) {
        editModel.fieldsModel.remove(index)
        reloadFields(index)
    }

    function moveField(index, step) {
        const uids = fields.map(function (f) { return f.item_field_uid })
        const to = index + step
        if (to < 0 || to >= uids.length)
            return
        uids.splice(to, 0, uids.splice(index, 1)[0])
        editModel.fieldsModel.arrangeFieldWithOrderUUIDs(uids)
        reloadFields(to)
    }

    function changeFieldType(index, typeIndex) {
        const sensitive = typesModel.isTypeOnIndexShouldBeSensitive(typeIndex) ? 1 : 0
        editModel.fieldsModel.setFieldData(index, fieldData(currentField(index), { type: typesModel.typeForIndex(typeIndex),
                                                                             sensitive: sensitive }))
        reloadFields(index)
    }

    function renameField(index, label) {
        editModel.fieldsModel.setFieldData(index, fieldData(currentField(index), { label: label }))
        reloadFields(index)
    }

    // Typed text becomes protected text before it reaches the field list.
    function storeValue(index, text) {
        crypto.setText(text)
        editModel.fieldsModel.setValue(index, crypto.data)
        crypto.setText("")
    }

    SecureText { id: crypto }

    // A new item can go to any vault; an item that is stored, or a copy, stays in its own.
    readonly property var vaultList: gVaultModel
    readonly property bool vaultChoice: !!vaultList && vaultList.vaultCount > 1 && !editModel.isUpdate
                                        && !editModel.isDuplicate
    function showVault() {
        if (vaultChoice)
            vaultPicker.currentIndex = Math.max(0, vaultList.getIndexForVaultUUID(editModel.itemVaultUUID))
    }
    function chooseVault(index) { editModel.changeVaultUUID(vaultList.getVaultUUIDForIndex(index)) }

    // Tags of the vaults that begin with what is typed after the last ":", below the tag typed
    // before it; the item's own tags are not offered again.
    property var tagSuggestions: []
    function suggestTags(text) {
        const cut = text.lastIndexOf(":")
        const found = text.trim() === "" ? [] : editModel.getMatchingTags(text.substring(cut + 1), text.substring(0, cut + 1))
        tagSuggestions = found.map(function (tag) { return tag.path })
                              .filter(function (path) { return !editModel.tagsModel.isTagPresent(path) })
    }
    function addTag(text) {
        editModel.tagsModel.append(text)
        tagField.text = ""
        tagSuggestions = []
        refreshLists()
    }

    // The attachments are shown in their order; a move renumbers them all.
    function moveAttachment(index, step) {
        const to = index + step
        if (to < 0 || to >= attachments.length)
            return
        const uuids = attachments.map(function (a) { return a.uuid })
        uuids.splice(to, 0, uuids.splice(index, 1)[0])
        editModel.attachmentsModel.rearrangeWithOrderedUUids(uuids)
        refreshLists()
        Qt.callLater(function () {
            const row = attachmentRows.itemAt(to)
            if (row)
                row.focusOptions()
        })
    }
    property var attachmentPicker: null
    function chooseAttachments() {
        if (!attachmentPicker)
            attachmentPicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page, "attachmentPicker")
        attachmentPicker.setTitle(qsTr("Add Attachment"))
        attachmentPicker.setFilters([qsTr("All files (*)")])
        return attachmentPicker.selectMultipleFiles(true)
    }

    function addAttachments(paths) {
        if (paths.length === 0)
            return
        editModel.attachmentsModel.addAttachmentsFromFileUrls(paths)
        fileField.text = ""
        refreshLists()
    }

    function removeAttachment(index) {
        fileField.forceActiveFocus()
        editModel.attachmentsModel.remove(editModel.attachmentsModel.indexOfUuid(attachments[index].uuid))
        refreshLists()
    }

    property bool iconPickerOpen: false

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

    Loader {
        objectName: "itemIconPickerLoader"
        anchors.fill: parent
        active: page.iconPickerOpen
        visible: active
        sourceComponent: ItemIconPicker {
            editModel: page.editModel
            onDone: {
                page.iconPickerOpen = false
                iconButton.forceActiveFocus()
            }
        }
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
            if (page.opening && page.visible && (!page.holdsFocus() || item === page))
                titleField.forceActiveFocus()
            else if (item && page.visible && page.isInForm(item))
                page.ensureVisible(item)
        }
    }

    Flickable {
        id: flick
        objectName: "editFlickable"
        anchors.fill: parent
        visible: !page.webformOpen && !page.iconPickerOpen
        contentWidth: width
        contentHeight: form.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { objectName: "editScrollBar"; policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: form
        width: flick.width - 14
        spacing: 4

        Label { textFormat: Text.PlainText; text: page.editModel.pageTitle; font.pixelSize: 20; font.bold: true }

        TextField {
            id: titleField
            objectName: "titleField"
            placeholderText: qsTr("Title")
            Layout.fillWidth: true
            onTextEdited: page.editModel.setItemTitle(text)
        }

        RowLayout {
            visible: page.vaultChoice
            Label { textFormat: Text.PlainText; text: qsTr("Vault") }
            VaultPicker {
                id: vaultPicker
                objectName: "editVaultPicker"
                model: page.vaultList
                showShortcut: false
                onActivated: page.chooseVault(index)
            }
        }

        RowLayout {
            Layout.fillWidth: true
            Image {
                objectName: "itemIcon"
                sourceSize: Qt.size(32, 32)
                source: page.editModel.favIconIsInUse ? page.editModel.itemIconFavIconPath : page.editModel.itemIconPath
            }
            Button {
                id: iconButton
                objectName: "changeIconButton"
                text: qsTr("Change Icon")
                onClicked: page.iconPickerOpen = true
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
            id: fieldRows
            model: page.fields
            // In a narrow editor the label goes above its value, which keeps the width of the form.
            delegate: GridLayout {
                id: fieldRow
                readonly property bool heading: modelData.type === "section"
                readonly property bool stacked: form.width < 480 && !heading
                columns: stacked ? 1 : 2
                columnSpacing: 5
                rowSpacing: 2
                property bool renaming: false
                function focusOptions() { optionsButton.forceActiveFocus(Qt.TabFocusReason) }
                function focusValue() { valueField.forceActiveFocus(Qt.TabFocusReason) }
                function startRenaming() {
                    labelEdit.text = modelData.label || ""
                    renaming = true
                    labelEdit.forceActiveFocus()
                    labelEdit.selectAll()
                }
                Layout.fillWidth: true
                // A long label is cut short rather than drawn over the value beside it.
                Label {
                    textFormat: Text.PlainText
                    visible: !fieldRow.renaming
                    text: modelData.label || ""
                    font.bold: fieldRow.heading
                    elide: Text.ElideRight
                    Layout.preferredWidth: fieldRow.stacked ? -1 : 140
                    Layout.maximumWidth: fieldRow.heading || fieldRow.stacked ? Number.POSITIVE_INFINITY : 140
                    Layout.fillWidth: fieldRow.heading || fieldRow.stacked
                }
                TextField {
                    id: labelEdit
                    objectName: "labelEdit_" + (modelData.label || "")
                    visible: fieldRow.renaming
                    Layout.preferredWidth: 140
                    Layout.fillWidth: fieldRow.heading || fieldRow.stacked
                    onAccepted: { fieldRow.renaming = false; page.renameField(index, text) }
                    Keys.onEscapePressed: { fieldRow.renaming = false; fieldRow.focusOptions() }
                    onActiveFocusChanged: if (!activeFocus) fieldRow.renaming = false
                }
                RowLayout {
                    Layout.fillWidth: !fieldRow.heading
                    TextField {
                        id: valueField
                        objectName: "fieldEdit_" + (modelData.label || "")
                        visible: !fieldRow.heading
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
                    Button {
                        id: optionsButton
                        objectName: "fieldOptions_" + (modelData.label || "")
                        text: "\u2026"
                        Layout.preferredWidth: 40
                        Accessible.name: qsTr("Field options")
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Field options")
                        onClicked: optionsMenu.open()
                        Menu {
                            id: optionsMenu
                            // The keys start above the first entry each time.
                            onAboutToShow: currentIndex = -1
                            objectName: "fieldMenu_" + (modelData.label || "")
                            y: optionsButton.height
                            MenuItem {
                                objectName: "moveFieldUp"
                                text: qsTr("Move Field Up")
                                enabled: index > 0
                                onTriggered: page.moveField(index, -1)
                            }
                            MenuItem {
                                objectName: "moveFieldDown"
                                text: qsTr("Move Field Down")
                                enabled: index < page.fields.length - 1
                                onTriggered: page.moveField(index, 1)
                            }
                            MenuItem {
                                objectName: "renameField"
                                text: qsTr("Rename Field")
                                onTriggered: fieldRow.startRenaming()
                            }
                            // Only a section takes fields; elsewhere the entry is neither shown nor reached by keys.
                            MenuItem {
                                objectName: "addFieldToSection_" + (modelData.label || "")
                                text: qsTr("Add Field Here")
                                visible: fieldRow.heading
                                enabled: fieldRow.heading && page.fieldTypes.length > 0
                                height: visible ? implicitHeight : 0
                                onTriggered: page.openAddFieldMenu(String(modelData.item_field_uid), optionsButton)
                            }
                            Menu {
                                id: typeMenu
                                // The keys start above the first entry each time.
                                onAboutToShow: currentIndex = -1
                                objectName: "fieldTypeMenu"
                                title: qsTr("Change Type")
                                enabled: !fieldRow.heading && page.fieldTypes.length > 0
                                Instantiator {
                                    model: page.fieldTypes
                                    delegate: MenuItem {
                                        text: modelData.value
                                        checkable: true
                                        checked: modelData.key === fieldRow.fieldType
                                        onTriggered: page.changeFieldType(fieldRow.fieldIndex, index)
                                    }
                                    onObjectAdded: typeMenu.insertItem(index, object)
                                    onObjectRemoved: typeMenu.removeItem(object)
                                }
                            }
                            MenuItem {
                                objectName: "removeField"
                                text: qsTr("Remove Field")
                                onTriggered: page.removeField(index)
                            }
                        }
                    }
                }
                readonly property int fieldIndex: index
                readonly property string fieldType: modelData.type || ""
            }
        }

        Button {
            id: addFieldButton
            objectName: "addFieldButton"
            text: qsTr("Add Field")
            enabled: page.fieldTypes.length > 0
            onClicked: page.openAddFieldMenu("", addFieldButton)
            Menu {
                id: addFieldMenu
                // The keys start above the first entry each time.
                onAboutToShow: currentIndex = -1
                objectName: "addFieldMenu"
                // Closed without a choice: the next Add Field goes to the end again.
                onClosed: Qt.callLater(function () { if (!addFieldMenu.opened) page.addToSection = "" })
                Instantiator {
                    model: page.fieldTypes
                    delegate: MenuItem {
                        objectName: "addType_" + modelData.key
                        text: modelData.value
                        onTriggered: page.addField(index)
                    }
                    onObjectAdded: addFieldMenu.insertItem(index, object)
                    onObjectRemoved: addFieldMenu.removeItem(object)
                }
            }
        }

        Label { textFormat: Text.PlainText; text: qsTr("Notes") }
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

        Label { textFormat: Text.PlainText; objectName: "editTags"; text: qsTr("Tags: %1").arg(page.tags.join(", ")) }
        Repeater {
            model: page.tags
            delegate: RowLayout {
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; text: modelData; elide: Text.ElideRight; Layout.fillWidth: true }
                Button {
                    objectName: "removeTag_" + modelData
                    text: qsTr("Remove")
                    // The keys go on to the tag field before this row goes.
                    onClicked: { tagField.forceActiveFocus(); page.editModel.tagsModel.remove(index); page.refreshLists() }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: tagField
                objectName: "tagField"
                placeholderText: qsTr("New tag")
                Layout.fillWidth: true
                onTextEdited: page.suggestTags(text)
                // Down goes to the tags offered below.
                Keys.onDownPressed: {
                    const first = tagSuggestionRows.itemAt(0)
                    if (first)
                        first.forceActiveFocus(Qt.TabFocusReason)
                    else
                        event.accepted = false
                }
            }
            Button {
                objectName: "addTagButton"
                text: qsTr("Add tag")
                onClicked: page.addTag(tagField.text)
            }
        }
        Repeater {
            id: tagSuggestionRows
            model: page.tagSuggestions
            delegate: PlainTextDelegate {
                objectName: "tagSuggestion_" + modelData
                text: modelData
                Layout.fillWidth: true
                highlighted: activeFocus
                onClicked: { tagField.forceActiveFocus(); page.addTag(modelData) }
                Keys.onReturnPressed: clicked()
                Keys.onEnterPressed: clicked()
                Keys.onUpPressed: {
                    const above = index > 0 ? tagSuggestionRows.itemAt(index - 1) : tagField
                    above.forceActiveFocus(Qt.TabFocusReason)
                }
                Keys.onDownPressed: {
                    const below = tagSuggestionRows.itemAt(index + 1)
                    if (below)
                        below.forceActiveFocus(Qt.TabFocusReason)
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "editAttachments"
            text: qsTr("Attachments: %1").arg(page.attachments.map(function (a) { return a.name }).join(", "))
        }
        Repeater {
            id: attachmentRows
            model: page.attachments
            delegate: RowLayout {
                function focusOptions() { attachmentOptions.forceActiveFocus(Qt.TabFocusReason) }
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; text: modelData.name; elide: Text.ElideRight; Layout.fillWidth: true }
                Button {
                    id: attachmentOptions
                    objectName: "attachmentOptions_" + modelData.name
                    text: "\u2026"
                    Layout.preferredWidth: 40
                    Accessible.name: qsTr("Attachment options")
                    ToolTip.visible: hovered
                    ToolTip.text: qsTr("Attachment options")
                    onClicked: attachmentMenu.open()
                    Menu {
                        id: attachmentMenu
                        objectName: "attachmentMenu_" + modelData.name
                        // The keys start above the first entry each time.
                        onAboutToShow: currentIndex = -1
                        y: attachmentOptions.height
                        MenuItem {
                            objectName: "moveAttachmentUp_" + modelData.name
                            text: qsTr("Move Up")
                            enabled: index > 0
                            onTriggered: page.moveAttachment(index, -1)
                        }
                        MenuItem {
                            objectName: "moveAttachmentDown_" + modelData.name
                            text: qsTr("Move Down")
                            enabled: index < page.attachments.length - 1
                            onTriggered: page.moveAttachment(index, 1)
                        }
                        MenuItem {
                            objectName: "removeAttachment_" + modelData.name
                            text: qsTr("Remove")
                            onTriggered: page.removeAttachment(index)
                        }
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField { id: fileField; objectName: "fileField"; placeholderText: qsTr("File to attach"); Layout.fillWidth: true }
            Button {
                objectName: "addFileButton"
                text: qsTr("Add attachment")
                // A typed path is attached as it is; with none, the files are chosen in the file dialog.
                onClicked: page.addAttachments(fileField.text !== "" ? [fileField.text] : page.chooseAttachments())
            }
        }

        Label {
            textFormat: Text.PlainText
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
            files.push(editModel.attachmentsModel.get(j))
        // A move renumbers the rows where they are.
        files.sort(function (a, b) { return (a.orde || 0) - (b.orde || 0) })
        attachments = files
    }
}
