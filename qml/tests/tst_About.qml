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

    Component { id: viewerComponent; OpenSourceLicenseViewer {} }
    Component { id: aboutComponent; AboutPopup {} }

    function test_licenceTextAndCopy() {
        const viewer = gPageStack.push(viewerComponent, {}, StackView.Immediate)
        const area = findChild(viewer, "licenseText")
        tryVerify(function () { return area.text.indexOf("SQLCipher") > 0 })
        compare(viewer.moreMenu.count, 1)
        area.select(0, 5)
        viewer.copyText()
        compare(gClipboardManager.lastText, "Kelvr")
        area.deselect()
        viewer.copyText()
        compare(gClipboardManager.lastText, area.text)
        gPageStack.pop(null, StackView.Immediate)
    }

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
