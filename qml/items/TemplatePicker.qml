import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../controls"

// The kinds of item the user can create: every template of every category of
// the vault, grouped by category, the user's own templates first. Choosing one
// opens the editor with its fields; a row's menu makes, changes and removes the
// user's own templates.
FocusScope {
    id: picker
    objectName: "templatePicker"

    property var templateModel: gTemplateModel
    property string vaultUUID: "primary"
    readonly property alias rows: templateRows
    property var categories: []
    // The row whose menu is open.
    property int menuRow: -1
    property string failureText: ""

    focus: true

    signal chosen(string templateUUID)
    signal cancelled()

    // One row per template, carrying its category's title for the section.
    function load() {
        templateRows.clear()
        categories = templateModel.getAllCategories(vaultUUID)
        for (let i = 0; i < categories.length; ++i) {
            const category = categories[i]
            const templates = templateModel.getAllTemplatesForCategoryUUID(String(category.uuid), vaultUUID)
            for (let j = 0; j < templates.length; ++j)
                templateRows.append({ uuid: String(templates[j].uuid), title: String(templates[j].title),
                              iconPath: String(templates[j].iconPath), category: String(category.title),
                              categoryUuid: String(category.uuid), custom: templates[j].custom === 1 })
        }
    }

    function choose(index) {
        if (index >= 0 && index < templateRows.count)
            chosen(templateRows.get(index).uuid)
    }

    // The template editor over the picker; the list is read again once it is left.
    function openEditor(mode, templateUUID, categoryUUID) {
        const view = picker.StackView.view
        if (!view)
            return null
        const page = view.push(Qt.resolvedUrl("TemplateEditPage.qml"), {
            mode: mode, templateUUID: templateUUID, categoryUUID: categoryUUID, vaultUUID: picker.vaultUUID })
        page.done.connect(function () {
            if (view.currentItem === page)
                view.pop()
            picker.load()
        })
        return page
    }

    function newTemplate(categoryUUID) { return openEditor("new", "", categoryUUID) }
    function editTemplate(index) {
        const row = templateRows.get(index)
        return row.custom ? openEditor("edit", row.uuid, row.categoryUuid) : null
    }
    function duplicateTemplate(index) {
        const row = templateRows.get(index)
        return openEditor("duplicate", row.uuid, row.categoryUuid)
    }

    function askToDelete(index) {
        const row = templateRows.get(index)
        if (!row.custom)
            return
        deleteConfirmation.templateUUID = row.uuid
        deleteConfirmation.messageText = qsTr("Are you sure you want to delete the template %1?").arg(row.title)
        deleteConfirmation.open()
    }

    function deleteTemplate(templateUUID) {
        if (templateModel.deleteTemplate(templateUUID, vaultUUID))
            load()
        else
            failureText = qsTr("The template could not be deleted.")
    }

    function openRowMenu(index, item, x, y) {
        if (index < 0 || index >= templateRows.count)
            return
        list.currentIndex = index
        menuRow = index
        // Read at each opening: the row at an index changes when the list is read again.
        rowMenu.custom = templateRows.get(index).custom
        const at = item ? item.mapToItem(picker, x, y) : Qt.point(picker.width / 2, picker.height / 2)
        rowMenu.x = at.x
        rowMenu.y = at.y
        rowMenu.open()
    }

    // Back to the list, unless a page was pushed over the picker meanwhile.
    function takeKeys() {
        if (deleteConfirmation.visible)
            return
        if (picker.StackView.status === StackView.Active || !picker.StackView.view)
            list.forceActiveFocus()
    }

    ListModel { id: templateRows }

    Component.onCompleted: load()
    // The list takes the keys once the page is on screen.
    StackView.onActivated: list.forceActiveFocus()

    Rectangle { anchors.fill: parent; color: "#40000000"; MouseArea { anchors.fill: parent; onClicked: picker.cancelled() } }

    Pane {
        anchors.centerIn: parent
        width: Math.min(parent.width - 20, 420)
        height: Math.min(parent.height - 20, 560)
        padding: 0

        ColumnLayout {
            anchors.fill: parent
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.margins: 8
                Label { text: qsTr("New Item"); font.pixelSize: 18; font.bold: true; Layout.fillWidth: true }
                Button {
                    id: newTemplateButton
                    objectName: "newTemplateButton"
                    text: qsTr("New Template")
                    onClicked: categoryMenu.open()
                    Menu {
                        id: categoryMenu
                        objectName: "newTemplateCategoryMenu"
                        y: newTemplateButton.height
                        // The keys start above the first entry each time.
                        onAboutToShow: currentIndex = -1
                        Instantiator {
                            model: picker.categories
                            delegate: MenuItem {
                                objectName: "newTemplateIn_" + modelData.uuid
                                text: modelData.title
                                onTriggered: picker.newTemplate(String(modelData.uuid))
                            }
                            onObjectAdded: categoryMenu.insertItem(index, object)
                            onObjectRemoved: categoryMenu.removeItem(object)
                        }
                    }
                }
                Button { objectName: "cancelPickerButton"; text: qsTr("Cancel"); onClicked: picker.cancelled() }
            }

            Label {
                objectName: "pickerFailure"
                visible: picker.failureText !== ""
                text: picker.failureText
                color: "#c62828"
                wrapMode: Text.Wrap
                Layout.fillWidth: true
                Layout.leftMargin: 10
            }

            ListView {
                id: list
                objectName: "templateList"
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: templateRows
                focus: true
                keyNavigationWraps: false
                // The view keeps up with the keys however far down the row is.
                highlightMoveVelocity: -1
                highlightMoveDuration: 80
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                section.property: "category"
                section.delegate: Label {
                    width: list.width
                    leftPadding: 10
                    topPadding: 8
                    bottomPadding: 2
                    text: section
                    textFormat: Text.PlainText
                    font.bold: true
                    opacity: 0.7
                }
                delegate: ItemDelegate {
                    id: row
                    objectName: "template_" + model.uuid
                    width: list.width
                    height: 36
                    highlighted: ListView.isCurrentItem
                    text: model.title
                    rightPadding: optionsButton.width + 12
                    // A title is shown as typed: an "&" in it is no shortcut mark.
                    contentItem: RowLayout {
                        spacing: 10
                        Image {
                            source: model.iconPath
                            sourceSize: Qt.size(16, 16)
                            Layout.preferredWidth: 16
                            Layout.preferredHeight: 16
                        }
                        Label {
                            objectName: "templateTitle"
                            text: model.title
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                        }
                        Label {
                            visible: model.custom
                            text: qsTr("Custom")
                            opacity: 0.6
                        }
                    }
                    onClicked: picker.choose(index)
                    MouseArea {
                        anchors.fill: parent
                        acceptedButtons: Qt.RightButton
                        onClicked: picker.openRowMenu(index, row, mouse.x, mouse.y)
                    }
                    ToolButton {
                        id: optionsButton
                        objectName: "templateOptions_" + model.uuid
                        anchors.right: parent.right
                        anchors.rightMargin: 4
                        anchors.verticalCenter: parent.verticalCenter
                        height: 30
                        width: 36
                        focusPolicy: Qt.NoFocus
                        text: "\u2026"
                        Accessible.name: qsTr("Template options")
                        ToolTip.visible: hovered
                        ToolTip.text: qsTr("Template options")
                        onClicked: picker.openRowMenu(index, row, optionsButton.x, row.height)
                    }
                }
                Keys.onReturnPressed: picker.choose(currentIndex)
                Keys.onEnterPressed: picker.choose(currentIndex)
                // The menu key, or Shift+F10, opens the current row's menu.
                Keys.onMenuPressed: picker.openRowMenu(currentIndex, currentItem, 40, currentItem ? currentItem.height : 0)
                Keys.onPressed: {
                    if (event.key === Qt.Key_F10 && event.modifiers & Qt.ShiftModifier) {
                        picker.openRowMenu(currentIndex, currentItem, 40, currentItem ? currentItem.height : 0)
                        event.accepted = true
                    }
                }
            }
        }
    }

    Menu {
        id: rowMenu
        objectName: "templateRowMenu"
        property bool custom: false
        // The keys start above the first entry each time.
        onAboutToShow: currentIndex = -1
        onClosed: picker.takeKeys()
        MenuItem {
            objectName: "newTemplateItem"
            text: qsTr("New Template")
            onTriggered: picker.newTemplate(templateRows.get(picker.menuRow).categoryUuid)
        }
        MenuItem {
            objectName: "editTemplateItem"
            text: qsTr("Edit Template")
            enabled: rowMenu.custom
            onTriggered: picker.editTemplate(picker.menuRow)
        }
        MenuItem {
            objectName: "duplicateTemplateItem"
            text: qsTr("Duplicate Template")
            onTriggered: picker.duplicateTemplate(picker.menuRow)
        }
        MenuItem {
            objectName: "deleteTemplateItem"
            text: qsTr("Delete Template")
            enabled: rowMenu.custom
            onTriggered: picker.askToDelete(picker.menuRow)
        }
    }

    ConfirmPopup {
        id: deleteConfirmation
        objectName: "deleteTemplateConfirmation"
        property string templateUUID: ""
        parent: Overlay.overlay
        x: parent ? (parent.width - width) / 2 : 0
        y: parent ? (parent.height - height) / 2 : 0
        width: 340
        titleText: qsTr("Warning")
        acceptButtonText: qsTr("Delete")
        onAccepted: picker.deleteTemplate(templateUUID)
        onClosed: picker.takeKeys()
    }

    Keys.onEscapePressed: cancelled()
}
