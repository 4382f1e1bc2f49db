import QtQuick 2.9
import QtQuick.Controls 2.3
import "../screens.js" as Screens

// The main stack's root as the pages reach it through its id, with the page stack
// it holds; a test names the two gRootItem and gPageStack as the main stack does.
Item {
    id: root
    readonly property string standsFor: "MainStack.qml#gRootItem"
    readonly property alias gPageStack: pages

    signal editorLeaveRequested(var action)
    property bool editorLeaveTaken: false

    function pushScreen(name, properties) {
        return pages.push(Qt.resolvedUrl(Screens.url(name)), properties || {})
    }

    StackView {
        id: pages
        objectName: "pageStack"
        readonly property var standInOnly: ["toasts"]
        // The toasts the pages asked for, oldest first.
        property var toasts: []

        anchors.fill: parent
        initialItem: Item {}

        function showMainToast(str) { toasts = toasts.concat([str]) }
    }
}
