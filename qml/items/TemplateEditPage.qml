import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The template editor: the title, the icon and the field definitions of a custom
// template, a new one or a copy of any template. The changes stay in the editor's
// model until Save; leaving with changes asks first, as the item editor does.
FocusScope {
    id: page
    objectName: "templateEditPage"

    property var editModel: gEditTemplateModel
    // The field types the item editor offers, from the item page's list.
    readonly property var typesModel: gDetailModel.fieldTypesModel
    readonly property var iconModel: gIconModel

    // How the editor opens: "new" in categoryUUID, "edit" or "duplicate" of templateUUID;
    // empty shows what the model holds.
    property string mode: ""
    property string templateUUID: ""
    property string categoryUUID: ""
    property string vaultUUID: "primary"

    property var fields: []
    property var fieldTypes: []
    property string errorText: ""
    // The template as loaded, to tell whether anything changed.
    property string loadedState: ""

    focus: true

    // Saved, or left without saving.
    signal done()

    function open() {
        if (mode === "edit")
            editModel.showTemplatePageForEditMode(templateUUID, categoryUUID, vaultUUID)
        else if (mode === "new")
            editModel.showTemplatePageForNewMode(categoryUUID, vaultUUID)
        else if (mode === "duplicate")
            editModel.showTemplatePageForDuplicateMode(templateUUID, categoryUUID, vaultUUID)
        refresh()
    }

    function refresh() {
        // The model leaves telling its page title to the screen.
        editModel.pageTitleChanged(editModel.pageTitle)
        fieldTypes = listFieldTypes()
        fields = editModel.items()
        titleField.text = editModel.templateTitle
        errorText = ""
        loadedState = currentState()
    }

    function listFieldTypes() {
        // The card types are offered for cards only.
        if (typesModel)
            typesModel.showCCTypes = categoryUUID === "creditcard"
        const types = []
        for (let i = 0; typesModel && i < typesModel.rowCount(); ++i)
            types.push(typesModel.get(i))
        return types
    }

    function currentState() {
        return JSON.stringify({ title: titleField.text, icon: editModel.iconPath, fields: editModel.items() })
    }
    function hasChanges() { return currentState() !== loadedState }

    function typeIndex(type) {
        for (let i = 0; i < fieldTypes.length; ++i)
            if (fieldTypes[i].key === type)
                return i
        return -1
    }

    // The rows are drawn from a copy of the field list, taken again after the list itself
    // changed; the keys then go back to the row in that place.
    function reloadFields(focusRow) {
        fields = editModel.items()
        if (focusRow === undefined || fields.length === 0)
            return
        Qt.callLater(function () {
            const row = fieldRows.itemAt(Math.min(focusRow, fieldRows.count - 1))
            if (row)
                row.focusOptions()
        })
    }

    function changeField(index, changes) {
        const field = editModel.get(index)
        if (!field)
            return
        const data = { label: field.label, type: field.type, sensitive: field.sensitive }
        for (const key in changes)
            data[key] = changes[key]
        editModel.setFieldData(index, data)
    }

    function addField(typeIndex) {
        const type = typesModel.typeForIndex(typeIndex)
        editModel.append({ type: type, label: fieldTypes[typeIndex].value, uid: editModel.generateCustomUIDforNewField() })
        const at = editModel.items().length - 1
        if (typesModel.isTypeOnIndexShouldBeSensitive(typeIndex))
            changeField(at, { sensitive: 1 })
        fields = editModel.items()
        Qt.callLater(function () {
            const row = fieldRows.itemAt(at)
            if (row)
                row.focusLabel()
        })
    }

    function removeField(index) {
        editModel.remove(index)
        reloadFields(index)
    }

    function moveField(index, step) {
        const rows = editModel.items()
        const to = index + step
        if (to < 0 || to >= rows.length)
            return
        const uids = rows.map(function (f) { return f.uid })
        uids.splice(to, 0, uids.splice(index, 1)[0])
        editModel.arrangeFieldWithOrderUUIDs(uids)
        reloadFields(to)
    }

    function save() {
        if (titleField.text.trim() === "") {
            errorText = qsTr("The template needs a title.")
            titleField.forceActiveFocus()
            return false
        }
        editModel.setTemplateTitle(titleField.text)
        if (!editModel.saveAction()) {
            errorText = qsTr("The template could not be saved.")
            return false
        }
        errorText = ""
        done()
        return true
    }

    // Leaving with changes asks first: Yes saves (and leaves once stored), No drops the
    // changes, Cancel stays in the editor.
    function requestLeave() {
        if (!hasChanges()) {
            done()
            return
        }
        const dialog = gPageStack.push(Qt.resolvedUrl("../controls/EditConfirmationDialog.qml"), {
            objectName: "saveTemplateChangesDialog",
            titleText: qsTr("Warning"),
            messageText: qsTr("Do you want to save the changes?"),
            acceptButtonText: qsTr("Yes"),
            rejectButtonText: qsTr("No")
        })
        // Once the question has left the stack.
        dialog.accepted.connect(function () { Qt.callLater(page.save) })
        dialog.rejected.connect(function () { Qt.callLater(page.done) })
        dialog.cancelled.connect(function () { Qt.callLater(function () { titleField.forceActiveFocus() }) })
    }

    Component.onCompleted: open()
    StackView.onActivated: titleField.forceActiveFocus()
    Keys.onEscapePressed: requestLeave()

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent } }

    Pane {
        id: box
        anchors.centerIn: parent
        width: Math.min(parent.width - 20, 560)
        height: Math.min(parent.height - 20, 640)
        padding: 0

        Flickable {
            id: flick
            objectName: "templateEditFlickable"
            anchors.fill: parent
            anchors.margins: 10
            contentWidth: width
            contentHeight: form.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: form
                width: flick.width - 14
                spacing: 6

                Label {
                    objectName: "templatePageTitle"
                    textFormat: Text.PlainText
                    text: page.editModel.pageTitle
                    font.pixelSize: 20
                    font.bold: true
                }

                RowLayout {
                    Layout.fillWidth: true
                    Image {
                        objectName: "templateIcon"
                        sourceSize: Qt.size(32, 32)
                        source: page.editModel.iconPath
                    }
                    TextField {
                        id: titleField
                        objectName: "templateTitleField"
                        focus: true
                        placeholderText: qsTr("Title")
                        Layout.fillWidth: true
                        onTextEdited: page.editModel.setTemplateTitle(text)
                    }
                    Button {
                        objectName: "chooseTemplateIconButton"
                        text: qsTr("Choose Icon")
                        visible: !!page.iconModel
                        onClicked: iconPopup.open()
                    }
                }

                Label { textFormat: Text.PlainText; text: qsTr("Fields"); font.bold: true }

                Repeater {
                    id: fieldRows
                    model: page.fields
                    delegate: RowLayout {
                        id: fieldRow
                        objectName: "templateField_" + index
                        Layout.fillWidth: true
                        function focusOptions() { optionsButton.forceActiveFocus(Qt.TabFocusReason) }
                        function focusLabel() { labelField.forceActiveFocus(Qt.TabFocusReason); labelField.selectAll() }
                        TextField {
                            id: labelField
                            objectName: "fieldLabel_" + index
                            text: modelData.label || ""
                            placeholderText: qsTr("Label")
                            Layout.fillWidth: true
                            onTextEdited: page.changeField(index, { label: text })
                        }
                        ComboBox {
                            id: typeBox
                            objectName: "fieldType_" + index
                            model: page.fieldTypes.map(function (t) { return t.value })
                            currentIndex: page.typeIndex(modelData.type)
                            Layout.preferredWidth: 150
                            onActivated: {
                                const sensitive = page.typesModel.isTypeOnIndexShouldBeSensitive(index) ? 1 : 0
                                page.changeField(fieldRow.fieldIndex, { type: page.typesModel.typeForIndex(index),
                                                                        sensitive: sensitive })
                                sensitiveBox.checked = sensitive === 1
                            }
                        }
                        CheckBox {
                            id: sensitiveBox
                            objectName: "fieldSensitive_" + index
                            text: qsTr("Sensitive")
                            checked: !!modelData.sensitive
                            onToggled: page.changeField(index, { sensitive: checked ? 1 : 0 })
                        }
                        Button {
                            id: optionsButton
                            objectName: "fieldOptions_" + index
                            text: "\u2026"
                            Layout.preferredWidth: 40
                            Accessible.name: qsTr("Field options")
                            ToolTip.visible: hovered
                            ToolTip.text: qsTr("Field options")
                            onClicked: optionsMenu.open()
                            Menu {
                                id: optionsMenu
                                objectName: "fieldMenu_" + fieldRow.fieldIndex
                                y: optionsButton.height
                                // The keys start above the first entry each time.
                                onAboutToShow: currentIndex = -1
                                MenuItem {
                                    objectName: "moveFieldUp"
                                    text: qsTr("Move Field Up")
                                    enabled: fieldRow.fieldIndex > 0
                                    onTriggered: page.moveField(fieldRow.fieldIndex, -1)
                                }
                                MenuItem {
                                    objectName: "moveFieldDown"
                                    text: qsTr("Move Field Down")
                                    enabled: fieldRow.fieldIndex < page.fields.length - 1
                                    onTriggered: page.moveField(fieldRow.fieldIndex, 1)
                                }
                                MenuItem {
                                    objectName: "removeField"
                                    text: qsTr("Remove Field")
                                    onTriggered: page.removeField(fieldRow.fieldIndex)
                                }
                            }
                        }
                        readonly property int fieldIndex: index
                    }
                }

                Button {
                    id: addFieldButton
                    objectName: "addTemplateFieldButton"
                    text: qsTr("Add Field")
                    enabled: page.fieldTypes.length > 0
                    onClicked: addFieldMenu.open()
                    Menu {
                        id: addFieldMenu
                        objectName: "addTemplateFieldMenu"
                        y: addFieldButton.height
                        // The keys start above the first entry each time.
                        onAboutToShow: currentIndex = -1
                        Instantiator {
                            model: page.fieldTypes
                            delegate: MenuItem {
                                text: modelData.value
                                onTriggered: page.addField(index)
                            }
                            onObjectAdded: addFieldMenu.insertItem(index, object)
                            onObjectRemoved: addFieldMenu.removeItem(object)
                        }
                    }
                }

                Label {
                    textFormat: Text.PlainText
                    objectName: "templateSaveError"
                    visible: page.errorText !== ""
                    text: page.errorText
                    color: "#c62828"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }

                RowLayout {
                    Button {
                        objectName: "saveTemplateButton"
                        text: qsTr("Save")
                        onClicked: page.save()
                    }
                    Button {
                        objectName: "cancelTemplateButton"
                        text: qsTr("Cancel")
                        onClicked: page.requestLeave()
                    }
                }
            }
        }
    }

    // The built-in pictures an item shows, searched by name.
    Popup {
        id: iconPopup
        objectName: "templateIconPopup"
        parent: Overlay.overlay
        modal: true
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: Math.min(page.width - 40, 420)
        height: Math.min(page.height - 40, 420)
        property string search: ""
        readonly property var icons: !page.iconModel || !opened ? []
            : page.iconModel.getIconsFromFolder("misc", search).concat(page.iconModel.getIconsFromFolder("web", search),
                                                                      page.iconModel.getIconsFromFolder("cc", search))
        onOpened: iconSearch.forceActiveFocus()
        onClosed: titleField.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            TextField {
                id: iconSearch
                objectName: "templateIconSearch"
                placeholderText: qsTr("Search")
                Layout.fillWidth: true
                onTextChanged: iconPopup.search = text
            }
            GridView {
                id: iconGrid
                objectName: "templateIconGrid"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                cellWidth: 52
                cellHeight: 52
                model: iconPopup.icons
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                delegate: ItemDelegate {
                    objectName: "templateIcon_" + modelData.subpath
                    width: 48
                    height: 48
                    padding: 8
                    icon.source: modelData.path
                    icon.color: "transparent"
                    icon.width: 32
                    icon.height: 32
                    display: AbstractButton.IconOnly
                    ToolTip.visible: hovered
                    ToolTip.text: modelData.name
                    onClicked: {
                        page.editModel.setIconWithImage(modelData.subpath)
                        iconPopup.close()
                    }
                }
            }
        }
    }
}
