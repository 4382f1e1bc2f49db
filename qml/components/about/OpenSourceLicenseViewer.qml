import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../controls"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../actions/menubuilder.js" as MenuBuilder

// The licence texts of the libraries the program uses.
KelvraPage {
    id: page

    property var moreMenu: MenuBuilder.getMenuTemplate(page, false)
    readonly property alias textArea: area
    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    function copyText() {
        const text = area.selectedText !== "" ? area.selectedText : area.text
        gClipboardManager.copyTextToClipboard(text, false)
    }

    Keys.onEscapePressed: pageStack.pop()

    header: Titlebar {
        title: qsTr("Open Source Licenses")
        backIcon: FontAwesome.tool.back
        onBackPressed: page.pageStack.pop()
    }

    Action {
        id: copyAction
        text: qsTr("Copy")
        onTriggered: page.copyText()
    }

    Component.onCompleted: {
        moreMenu.addAction(copyAction, false)
        if (KelvraStyle.style === "Fusion")
            scroll.background = fusionBackground.createObject(scroll)
        const request = new XMLHttpRequest()
        request.onreadystatechange = function () {
            if (request.readyState === XMLHttpRequest.DONE)
                area.text = request.responseText
        }
        request.open("GET", "qrc:/resources/OpenSourceLicense.txt")
        request.send()
    }

    ScrollView {
        id: scroll
        anchors.fill: parent
        clip: true

        TextArea {
            id: area
            objectName: "licenseText"
            readOnly: true
            selectByMouse: true
            selectByKeyboard: true
            // The menu that copies takes the focus; the selection it copies stays.
            persistentSelection: true
            wrapMode: TextEdit.Wrap

            TouchMenuHandler { onMenuRequested: page.moreMenu.popup(area, x, y) }

            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.RightButton
                onClicked: page.moreMenu.popup(area, mouse.x, mouse.y)
            }
        }
    }

    Component {
        id: fusionBackground
        Rectangle {
            color: page.systemColors.base
            radius: 2
            border.color: area.activeFocus ? page.systemColors.highlight : page.systemColors.mid
        }
    }
}
