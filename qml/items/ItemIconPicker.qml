import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The item's icon: one of the program's own pictures, found by its name, or a picture of
// the user's own, added from a file and cut to a square. The user's pictures can be deleted.
Pane {
    id: picker
    objectName: "itemIconPicker"

    property var editModel: null
    readonly property var folders: [{ key: "misc", title: qsTr("General") },
                                    { key: "web", title: qsTr("Websites") },
                                    { key: "cc", title: qsTr("Cards") }]
    property string search: ""
    property var customIcons: []
    property string failureText: ""
    // The picture of the user's that is about to be deleted, once confirmed.
    property var deleting: null

    signal done()

    function reloadCustom() { customIcons = gCustomIconModel.getAllCustomIconsForItems() }
    function iconsOf(folder) { return gIconModel.getIconsFromFolder(folder, search) }

    function chooseBuiltIn(icon) {
        editModel.setItemIconWithImage(icon.subpath)
        done()
    }
    function chooseCustom(icon) {
        editModel.setItemIconWithCustom(icon.uuid, icon.vault_uuid)
        done()
    }

    function confirmDelete() {
        const uuid = deleting.uuid
        deleting = null
        if (gCustomIconModel.deleteCustomIcon(uuid)) {
            editModel.customIconDeleted(uuid)
            failureText = ""
        } else {
            failureText = qsTr("The icon could not be deleted.")
        }
        reloadCustom()
        searchField.forceActiveFocus()
    }

    // The chosen file is drawn below the icons at the size of an icon, and the drawing is cut.
    property var imagePicker: null
    function addImage() {
        if (!imagePicker) {
            imagePicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", picker, "imagePicker")
            imagePicker.setTitle(qsTr("Choose a Picture"))
            imagePicker.setFilters([qsTr("Images (*.png *.jpg *.jpeg *.bmp)")])
        }
        const path = imagePicker.selectFile(false)
        if (!path)
            return
        failureText = ""
        source.source = ""
        source.source = /^[a-z]+:\/\//.test(String(path)) ? path
                        : gUtilityWorker.covertFilePathToFileUrl(path)
    }

    // Stored in the item's vault; the new picture becomes the item's icon.
    function storeCropped(path) {
        source.source = ""
        const before = customIcons.map(function (icon) { return icon.uuid })
        if (!gCustomIconModel.saveCustomIcon(path, 0, editModel.itemVaultUUID)) {
            failureText = qsTr("The picture could not be added.")
            return
        }
        reloadCustom()
        const added = customIcons.filter(function (icon) { return before.indexOf(icon.uuid) < 0 })
        if (added.length === 1)
            chooseCustom(added[0])
    }

    Component.onCompleted: {
        reloadCustom()
        searchField.forceActiveFocus()
    }
    Keys.onEscapePressed: done()

    ImageCropper {
        id: cropper
        onImageSaved: picker.storeCropped(path)
        onImageSaveFailed: picker.failureText = qsTr("The picture could not be added.")
    }
    Image {
        id: source
        objectName: "iconSource"
        width: 200
        height: 200
        z: -1
        fillMode: Image.PreserveAspectCrop
        onStatusChanged: {
            if (status === Image.Ready)
                cropper.saveImage(source)
            else if (status === Image.Error)
                picker.failureText = qsTr("The picture could not be read.")
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label { textFormat: Text.PlainText; text: qsTr("Choose Icon"); font.pixelSize: 20; font.bold: true; Layout.fillWidth: true }
            Button { objectName: "addIconImage"; text: qsTr("Add Image"); onClicked: picker.addImage() }
            Button { objectName: "closeIconPicker"; text: qsTr("Close"); onClicked: picker.done() }
        }
        TextField {
            id: searchField
            objectName: "iconSearch"
            placeholderText: qsTr("Search icons")
            Layout.fillWidth: true
            onTextEdited: picker.search = text
        }
        Label {
            objectName: "iconPickerFailure"
            textFormat: Text.PlainText
            visible: picker.failureText !== ""
            text: picker.failureText
            color: "#c62828"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Flickable {
            id: flick
            objectName: "iconFlickable"
            Layout.fillWidth: true
            Layout.fillHeight: true
            contentWidth: width
            contentHeight: sections.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

            ColumnLayout {
                id: sections
                width: flick.width - 14
                spacing: 6

                Label {
                    textFormat: Text.PlainText
                    visible: picker.customIcons.length > 0
                    text: qsTr("Your Icons")
                    font.bold: true
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 4
                    Repeater {
                        model: picker.customIcons
                        delegate: Row {
                            IconTile {
                                objectName: "customIcon_" + index
                                image: modelData.path
                                onClicked: picker.chooseCustom(modelData)
                            }
                            ToolButton {
                                objectName: "deleteCustomIcon_" + index
                                text: "\u00d7"
                                width: 24
                                height: 44
                                Accessible.name: qsTr("Delete Icon")
                                onClicked: picker.deleting = modelData
                            }
                        }
                    }
                }

                Repeater {
                    model: picker.folders
                    delegate: ColumnLayout {
                        readonly property var icons: picker.iconsOf(modelData.key)
                        visible: icons.length > 0
                        Layout.fillWidth: true
                        Label { textFormat: Text.PlainText; text: modelData.title; font.bold: true }
                        Flow {
                            Layout.fillWidth: true
                            spacing: 4
                            Repeater {
                                model: icons
                                delegate: IconTile {
                                    objectName: "icon_" + modelData.subpath
                                    image: modelData.path
                                    text: modelData.name
                                    onClicked: picker.chooseBuiltIn(modelData)
                                }
                            }
                        }
                    }
                }
            }
        }
        RowLayout {
            visible: picker.deleting !== null
            Layout.fillWidth: true
            Label { textFormat: Text.PlainText; text: qsTr("Delete this icon?"); Layout.fillWidth: true }
            Button { objectName: "confirmDeleteIcon"; text: qsTr("Delete"); onClicked: picker.confirmDelete() }
            Button { objectName: "cancelDeleteIcon"; text: qsTr("Cancel"); onClicked: picker.deleting = null }
        }
    }
}
