import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/controls"
import "qrc:/qml/globals"
import "qrc:/qml/globals/fontawesome.js" as FontAwesome

TestCase {
    id: testCase
    visible: true
    name: "ToolBars"
    when: windowShown
    width: 600
    height: 600

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component {
        id: pageComponent
        KelvraPage {
            objectName: "page"
            header: Titlebar { objectName: "titlebar"; title: "Items" }
        }
    }
    Component { id: toolComponent; ToolItem { iconText: FontAwesome.tool.add } }
    Component { id: focusButtonComponent; FocusButton { text: "Go" } }
    SignalSpy { id: clickSpy; signalName: "clicked" }

    function init() { gPageStack.pop(null, StackView.Immediate) }

    function test_titlebarBackIconFollowsTheStack() {
        const otherStack = createTemporaryObject(stackComponent, testCase)
        const first = otherStack.push(pageComponent, {}, StackView.Immediate)
        const bar = first.header
        compare(bar.backIcon, FontAwesome.tool.close)
        verify(!findChild(bar, "moreButton").visible)
        const second = otherStack.push(pageComponent, {}, StackView.Immediate)
        compare(second.header.backIcon, FontAwesome.tool.back)
        second.header.moreMenu.addAction(dummyAction, false)
        verify(findChild(second.header, "moreButton").visible)
        second.hideTitleBar = true
        verify(!second.header.visible)
    }

    Component { id: stackComponent; StackView { anchors.fill: parent } }
    Action { id: dummyAction; text: "Copy" }

    function test_toolItemOnTheLockedScreen_data() {
        return [ { tag: "locked", state: KelvraEnum.VaultState_Locked, onLocked: false, shrunk: true },
                 { tag: "locked, kept", state: KelvraEnum.VaultState_Locked, onLocked: true, shrunk: false },
                 { tag: "ready", state: KelvraEnum.VaultState_Ready, onLocked: false, shrunk: false } ]
    }

    function test_toolItemOnTheLockedScreen(row) {
        cPrimaryVault.state = row.state
        const item = createTemporaryObject(toolComponent, testCase, { showOnLocked: row.onLocked })
        const fusion = KelvraStyle.style === "Fusion"
        if (row.shrunk) {
            compare(item.height, fusion ? 40 : 44)
            if (fusion)
                compare(item.width, 40)
        } else {
            compare(item.height, item.implicitHeight)
        }
        cPrimaryVault.state = KelvraEnum.VaultState_Ready
    }

    function test_toolItemHighlightClearsWhenAPageIsPushed() {
        const item = createTemporaryObject(toolComponent, testCase)
        item.showThemeRect = true
        gPageStack.push(pageComponent, {}, StackView.Immediate)
        compare(gPageStack.depth, 2)
        verify(!item.showThemeRect)
    }

    function test_focusButtonClicksOnRelease() {
        const button = createTemporaryObject(focusButtonComponent, testCase)
        clickSpy.target = button
        clickSpy.clear()
        button.forceActiveFocus()
        keyPress(Qt.Key_Return)
        verify(button.isPressed)
        verify(button.checked)
        compare(clickSpy.count, 0)
        keyRelease(Qt.Key_Return)
        compare(clickSpy.count, 1)
        verify(!button.isPressed)
        verify(!button.checkable)
    }
}
