import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../controls"
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// The icon chooser: vault pictures (icon type 1) with the vault icons of one's
// own, or the category icons of the icon font (type 0) for tags and categories.
KelvraPage {
    id: page
    objectName: "IconChooser"

    property int iconType: 0
    property string pageTitle: qsTr("Choose Icon")
    property bool canGoBack: true
    readonly property alias grid: grid
    readonly property var builtIn: iconType === 1 ? vaultIcons() : categoryIcons()
    readonly property bool canUpload: iconType === 1
    property var customIcons: canUpload ? gCustomIconModel.getAllCustomIconsForVault() : []
    property string failureText: ""
    // The picture the user adds; a test puts its own chooser here.
    property var chooseImage: function () { return imagePicker.selectFile(false) }

    signal iconIndexSelected(string path, string name)
    signal customIconSelected(string path, string uuid)
    signal customIconDeleted(string uuid)
    signal iconSelected(string iconId)

    function vaultIcons() {
        const icons = []
        for (let n = 1; n <= 9; ++n)
            icons.push({ path: "image://customicon/vault/v%1.png".arg(n), name: "vault/v%1".arg(n), custom: false })
        return icons
    }

    function categoryIcons() {
        const icons = []
        for (const id in FontAwesome.categoryIcons)
            icons.push({ path: "image://fonticon/" + FontAwesome.categoryIcons[id] + ";" + BaseLabel.color,
                         name: id, custom: false })
        return icons
    }

    function choose(entry) {
        if (entry.custom) {
            customIconSelected(entry.path, entry.name)
            return
        }
        iconIndexSelected(entry.path, entry.name)
        iconSelected(entry.name)
    }

    // A picture of one's own: cut to a square, stored in the primary vault and
    // offered beside the built-in ones.
    function uploadImage() {
        const path = chooseImage()
        if (!path)
            return
        failureText = ""
        source.source = ""
        source.source = /^[a-z]+:/.test(String(path)) ? path : gUtilityWorker.covertFilePathToFileUrl(path)
    }

    function storeCropped(path) {
        source.source = ""
        if (gCustomIconModel.saveCustomIcon(path, 1))
            customIcons = gCustomIconModel.getAllCustomIconsForVault()
        else
            failureText = qsTr("The picture could not be added.")
    }

    function goBack() {
        backPressed()
    }

    Keys.onEscapePressed: goBack()

    header: Titlebar {
        objectName: "titlebar"
        title: page.pageTitle
        backIcon: page.canGoBack ? FontAwesome.tool.back : FontAwesome.tool.close
        onBackPressed: page.goBack()
    }

    FilePickerDialog {
        id: imagePicker
        Component.onCompleted: setFilters([qsTr("Images (*.png *.jpg *.jpeg *.bmp)")])
    }
    ImageCropper {
        id: cropper
        onImageSaved: page.storeCropped(path)
        onImageSaveFailed: page.failureText = qsTr("The picture could not be added.")
    }
    // Drawn below the grid at the icon's size, so that its picture can be cut.
    Image {
        id: source
        objectName: "uploadSource"
        width: 200
        height: 200
        z: -1
        fillMode: Image.PreserveAspectCrop
        onStatusChanged: {
            if (status === Image.Ready)
                cropper.saveImage(source)
            else if (status === Image.Error)
                page.failureText = qsTr("The picture could not be read.")
        }
    }

    RowLayout {
        id: uploadRow
        anchors { left: parent.left; right: parent.right; bottom: parent.bottom; margins: 12 }
        visible: page.canUpload
        Label {
            objectName: "uploadFailure"
            text: page.failureText
            color: Theme.errorColor
            visible: text !== ""
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
        Item { Layout.fillWidth: true; visible: page.failureText === "" }
        Button {
            objectName: "addImageButton"
            text: qsTr("Add Image")
            onClicked: page.uploadImage()
        }
    }

    GridView {
        id: grid
        objectName: "iconGrid"
        anchors.fill: parent
        anchors.margins: 12
        anchors.bottomMargin: uploadRow.visible ? uploadRow.height + 24 : 12
        cellWidth: page.iconType === 1 ? 64 : 40
        cellHeight: cellWidth
        clip: true
        model: page.builtIn.concat(page.customIcons.map(function (icon) {
            return { path: icon.path, name: icon.uuid, custom: true }
        }))
        delegate: Rectangle {
            objectName: "icon_" + index
            width: grid.cellWidth - 4
            height: grid.cellHeight - 4
            radius: 4
            color: "transparent"
            border.width: hover.containsMouse ? 1 : 0
            border.color: BaseLabel.color
            Image {
                anchors.centerIn: parent
                width: page.iconType === 1 ? 48 : 24
                height: width
                sourceSize.width: width
                sourceSize.height: height
                source: modelData.path
            }
            MouseArea {
                id: hover
                anchors.fill: parent
                hoverEnabled: true
                onClicked: page.choose(modelData)
            }
        }
    }
}
