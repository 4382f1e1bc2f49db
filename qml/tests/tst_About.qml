import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import "qrc:/qml/components/about"
import "qrc:/qml/globals"

TestCase {
    id: testCase
    visible: true
    name: "About"
    when: windowShown
    width: 600
    height: 600

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component { id: aboutComponent; AboutPopup {} }

    // The licence viewer's text and its copies, all of it or a word picked by a double click,
    // are checked in the program on its road, Help › About › Open Source Licenses
    // (ui/program/tests/tst_SettingsJourney.cpp).

    // Escape closes the page (locking closes it too: the program's screens test locks with Ctrl+L).
    function test_aboutVisibleFollowsThePage() {
        const popup = gPageStack.push(aboutComponent, {}, StackView.Immediate)
        tryCompare(gUIState, "aboutVisible", true)
        compare(findChild(popup, "appName").text, cVersionInfo.appname)
        popup.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(gPageStack, "depth", 1)
        tryCompare(gUIState, "aboutVisible", false)
    }
}
