import QtQuick 2.9
import QtQuick.Controls 2.3

// A labelled box of settings: label beside or above its contents.
Item {
    id: root

    property string settingslabel: ""
    property bool sidebyside: false
    property alias contents: contentArea.children

    implicitHeight: childrenRect.height
    height: implicitHeight

    Item {
        id: labelBox
        width: root.sidebyside ? 200 : root.width
        height: label.implicitHeight
        Label {
            id: label
            objectName: "settingsLabel"
            text: root.settingslabel + ":"
            font.bold: true
            anchors.right: root.sidebyside ? parent.right : undefined
            anchors.left: root.sidebyside ? undefined : parent.left
        }
    }

    Item {
        id: contentArea
        objectName: "settingsContents"
        x: root.sidebyside ? labelBox.width + 10 : 0
        y: root.sidebyside ? 0 : labelBox.height + 10
        width: root.width - x
        height: childrenRect.height
    }
}
