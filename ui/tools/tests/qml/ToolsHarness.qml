import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../../../qml/tests"

// One tools screen at a time on the main stack's page stack, as the main window shows them.
Rectangle {
    width: 900
    height: 700
    color: "white"
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack
    readonly property StackView stack: gPageStack
    // The test hands in a url value, which the stack takes only as text.
    function pushPage(url, properties) { return stack.push(String(url), properties || {}) }
    function show(url, properties) {
        stack.clear()
        return stack.push(String(url), properties || {})
    }
    Component { id: basePage; Item {} }
    function showOver(url, properties) {
        stack.clear()
        stack.push(basePage, {}, StackView.Immediate)
        return stack.push(String(url), properties || {})
    }
}
