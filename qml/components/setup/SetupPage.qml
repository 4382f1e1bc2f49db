import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"

// A page of the set-up screens: a title bar with a back button and the page's content.
Page {
    id: page

    property var pageStack: StackView.view
    property string pageTitle: ""
    property bool showBack: pageStack !== null && pageStack !== undefined && pageStack.depth > 1
    property bool showTitleBar: true
    // Pages with steps of their own handle Back themselves.
    property bool popOnBack: true
    // Pages whose work must not be left by a stray key turn Escape off meanwhile.
    property bool escapeLeaves: true

    signal backPressed()

    function goBack() {
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    function requestBack() {
        if (popOnBack)
            goBack()
        backPressed()
    }

    Keys.onEscapePressed: if (escapeLeaves) requestBack()

    header: ToolBar {
        visible: page.showTitleBar
        height: visible ? implicitHeight : 0
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "\u2190"
                visible: page.showBack
                onClicked: page.requestBack()
            }
            Label {
                objectName: "pageTitle"
                text: page.pageTitle
                font.bold: true
                elide: Label.ElideRight
                Layout.fillWidth: true
                Layout.leftMargin: page.showBack ? 0 : 12
            }
        }
    }
}
