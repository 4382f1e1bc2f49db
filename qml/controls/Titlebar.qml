import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../globals"
import "../globals/fontawesome.js" as FontAwesome
import "../actions/menubuilder.js" as MenuBuilder

// The title bar of a page: back button, title, the page's own buttons and the
// more button.
TopToolBar {
    id: root

    property bool titleInCenter: false
    property string title: ""
    readonly property var hostPage: parent
    property string backIcon: hostPage && hostPage.pageStack && hostPage.pageStack.depth > 1
                              ? FontAwesome.tool.back : FontAwesome.tool.close
    property var moreMenu: MenuBuilder.getMenuTemplate(root, false)
    property alias contents: contentRow.children
    property alias backEnable: backButton.enabled
    property alias moreOptionsButton: moreButton
    property alias backToolItem: backButton.visible
    property alias showTitleInCenter: centeredTitle.visible

    signal backPressed()

    width: parent ? parent.width : implicitWidth
    visible: !(hostPage && hostPage.hideTitleBar === true)

    function applyTitleColor() {
        titleLabel.color = systemColors.text
        centeredTitle.color = systemColors.text
    }

    KelvraStyle.onThemeChanged: applyTitleColor()
    Component.onCompleted: {
        if (cPrimaryVault.state === KelvraEnum.VaultState_Ready)
            applyTitleColor()
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        ToolItemText {
            id: textBackButton
            visible: !backButton.visible && root.backIcon !== ""
            iconText: root.backIcon
            Layout.leftMargin: increaseMargins ? 20 : 10
            Layout.rightMargin: increaseMargins ? 20 : 10
            onClicked: root.backPressed()
        }
        ToolItem {
            id: backButton
            objectName: "backButton"
            visible: root.backIcon !== ""
            iconText: root.backIcon
            onClicked: root.backPressed()
        }
        Item {
            implicitWidth: 10
            visible: root.backIcon === ""
        }
        Label {
            id: titleLabel
            text: root.title
            font.bold: true
            font.pointSize: BaseLabel.font.pointSize + 1
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            visible: !centeredTitle.visible
            Layout.fillWidth: true
        }
        Item {
            implicitHeight: 40
            Layout.fillWidth: titleLabel.visible ? false : true
        }
        Row {
            id: contentRow
            spacing: 0
        }
        ToolItem {
            id: moreButton
            objectName: "moreButton"
            iconText: FontAwesome.tool.more_vertical
            visible: root.moreMenu !== null && root.moreMenu !== undefined && root.moreMenu.count > 0
            onClicked: {
                if (typeof root.moreMenu.popup === "function")
                    root.moreMenu.popup(moreButton, 0, moreButton.height)
                else
                    root.moreMenu.open()
            }
        }
    }

    Label {
        id: centeredTitle
        anchors.centerIn: parent
        text: root.title
        font.bold: true
        font.pointSize: BaseLabel.font.pointSize + 1
        visible: root.titleInCenter
    }
}
