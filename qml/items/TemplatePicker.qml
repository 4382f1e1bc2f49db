import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The kinds of item the user can create: every template of every category of
// the vault, grouped by category. Choosing one opens the editor with its fields.
Item {
    id: picker
    objectName: "templatePicker"

    property var templateModel: gTemplateModel
    property string vaultUUID: "primary"
    readonly property alias rows: templateRows

    focus: true

    signal chosen(string templateUUID)
    signal cancelled()

    // One row per template, carrying its category's title for the section.
    function load() {
        templateRows.clear()
        const categories = templateModel.getAllCategories(vaultUUID)
        for (let i = 0; i < categories.length; ++i) {
            const category = categories[i]
            const templates = templateModel.getAllTemplatesForCategoryUUID(String(category.uuid), vaultUUID)
            for (let j = 0; j < templates.length; ++j)
                templateRows.append({ uuid: String(templates[j].uuid), title: String(templates[j].title),
                              iconPath: String(templates[j].iconPath), category: String(category.title) })
        }
    }

    function choose(index) {
        if (index >= 0 && index < templateRows.count)
            chosen(templateRows.get(index).uuid)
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
                Button { objectName: "cancelPickerButton"; text: qsTr("Cancel"); onClicked: picker.cancelled() }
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
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                section.property: "category"
                section.delegate: Label {
                    width: list.width
                    leftPadding: 10
                    topPadding: 8
                    bottomPadding: 2
                    text: section
                    font.bold: true
                    opacity: 0.7
                }
                delegate: ItemDelegate {
                    objectName: "template_" + model.uuid
                    width: list.width
                    height: 36
                    highlighted: ListView.isCurrentItem
                    text: model.title
                    icon.source: model.iconPath
                    icon.color: "transparent"
                    onClicked: picker.choose(index)
                }
                Keys.onReturnPressed: picker.choose(currentIndex)
                Keys.onEnterPressed: picker.choose(currentIndex)
            }
        }
    }

    Keys.onEscapePressed: cancelled()
}
