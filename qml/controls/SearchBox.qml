import QtQuick 2.12
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../globals"
import "../globals/fontawesome.js" as FontAwesome

// The search field: a search icon (with an options arrow), a watermark and a
// clear button.
BaseTextField {
    id: field

    property bool themed: false
    property color buttonColor: BaseLabel.color
    property bool showOptions: true
    property string watermarkText: qsTr("Search")
    readonly property alias clearButton: clearButton

    signal optionsClicked()

    leftPadding: searchIcon.width + (showOptions ? arrow.width : 0) + 10
    rightPadding: clearButton.width + 10
    Component.onCompleted: {
        if (themed) {
            height = 32
            background = themedBackground.createObject(field)
        }
    }

    Keys.onEscapePressed: {
        if (text !== "") {
            clear()
            event.accepted = true
        } else {
            event.accepted = false
        }
    }
    // Before the text input, so that its own copy and cut never bypass the
    // clipboard manager; an empty field keeps Backspace from reaching the page.
    Keys.onPressed: {
        if (event.key === Qt.Key_Backspace && text === "")
            event.accepted = true
    }

    Connections {
        target: gVaultModel
        function onErasedAllData() { field.clear() }
    }

    HoverHandler {
        onHoveredChanged: cMainWindow.doNotDrag = hovered
    }

    function colourText() {
        if (themed)
            color = BaseLabel.color
    }
    KelvraStyle.onThemeChanged: colourText()

    Label {
        objectName: "watermark"
        text: field.watermarkText
        opacity: 0.5
        visible: field.text === ""
        x: field.leftPadding
        anchors.verticalCenter: parent.verticalCenter
    }

    FontButton {
        id: searchIcon
        iconText: FontAwesome.tool.search
        size: 12
        opacity: 0.5
        color: field.buttonColor
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        onClicked: {
            if (field.showOptions)
                field.optionsClicked()
        }
    }
    FontImage {
        id: arrow
        iconText: FontAwesome.tool.down
        iconSize: 8
        iconColor: field.buttonColor
        clickable: true
        visible: field.showOptions && field.activeFocus
        anchors.left: searchIcon.right
        anchors.verticalCenter: parent.verticalCenter
        onClicked: {
            if (field.showOptions)
                field.optionsClicked()
        }
    }
    FontButton {
        id: clearButton
        objectName: "clearButton"
        iconText: FontAwesome.tool.clear
        size: 14
        opacity: 0.5
        color: field.buttonColor
        visible: field.activeFocus && field.text !== ""
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        onClicked: field.clear()
    }

    Component {
        id: themedBackground
        Rectangle {
            color: Qt.rgba(BaseLabel.color.r, BaseLabel.color.g, BaseLabel.color.b, 0.1)
            radius: KelvraStyle.style === "Fusion" ? 4 : 2
        }
    }
}
