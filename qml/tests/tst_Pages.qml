import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtQuick.Window 2.3
import QtTest 1.2
import KelvraStyle 1.0
import "qrc:/qml/controls"
import "qrc:/qml/controls/prefs"
import "qrc:/qml/globals"

TestCase {
    id: testCase
    visible: true
    name: "Pages"
    when: windowShown
    width: 800
    height: 600

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component { id: pageComponent; KelvraPage {} }
    Component { id: popoverComponent; Popover { Item { width: 100; height: 100 } } }
    Component { id: edgeComponent; EdgePopup { visibleWidth: 300 } }
    SignalSpy { id: activatedSpy; signalName: "pageActivated" }
    SignalSpy { id: deactivatedSpy; signalName: "pageDeactivated" }

    // The program's main window sets the layout mode from its width.
    property var programWindow: null
    readonly property var modeWidths: ({ desktop: 1200, tab: 700, mobile: 500 })

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        compare(component.status, Component.Ready, component.errorString())
        programWindow = component.createObject(null)
        verify(programWindow)
        testCase.Window.window.requestActivate()
        tryVerify(function () { return testCase.Window.active })
    }

    function cleanupTestCase() { programWindow.destroy() }

    function resizeWindowFor(mode) {
        // From a width beside the target one, so that the window tells its width again.
        programWindow.width = modeWidths[mode] + 1
        tryCompare(programWindow, "width", modeWidths[mode] + 1)
        programWindow.width = modeWidths[mode]
        tryCompare(cDeviceInfo, "mode", mode)
    }

    function init() { gPageStack.pop(null, StackView.Immediate) }

    function test_pageActivation() {
        const page = gPageStack.push(pageComponent, {}, StackView.Immediate)
        const spy = activatedSpy
        const hidden = deactivatedSpy
        spy.clear()
        hidden.clear()
        spy.target = page
        hidden.target = page
        spy.wait(500)
        compare(spy.signalArguments[0][0], true)
        verify(page.isActivePage)
        gPageStack.push(pageComponent, {}, StackView.Immediate)
        hidden.wait(500)
        gPageStack.pop(StackView.Immediate)
        tryCompare(spy, "count", 2)
        compare(spy.signalArguments[1][0], false)
        wait(50)
        compare(spy.count, 2)
    }

    function test_popoverStaysInsideThePage_data() {
        return [ { tag: "near the top", caretY: 2, boxY: 5 },
                 { tag: "middle", caretY: 300, boxY: 300 - 66 },
                 { tag: "near the bottom", caretY: 598, boxY: 600 - 132 - 5 } ]
    }

    function test_popoverStaysInsideThePage(row) {
        const popover = gPageStack.push(popoverComponent, { showCaretAtX: 100, showCaretAtY: row.caretY },
                                        StackView.Immediate)
        const box = findChild(popover, "popoverBox")
        compare(box.height, 132)
        compare(box.y, row.boxY)
        compare(box.x, 116)
        const caret = findChild(popover, "sideCaret")
        verify(caret.y >= 21 && caret.y <= 600 - 37)
    }

    function test_popoverCaretOnTop() {
        const popover = gPageStack.push(popoverComponent, { showCaretAtX: 400, showCaretAtY: 100,
                                                            showCaretRectOnTop: true, showCaretRect: false },
                                        StackView.Immediate)
        const box = findChild(popover, "popoverBox")
        compare(box.x, 400 - 132 + 24)
        compare(box.y, 116)
        verify(findChild(popover, "topCaret").visible)
        verify(!findChild(popover, "sideCaret").visible)
    }

    function test_edgePopupLeavesTheStackAfterSlidingOut() {
        const edge = gPageStack.push(edgeComponent, {}, StackView.Immediate)
        const panel = findChild(edge, "edgePanel")
        tryCompare(panel, "x", 500, 1000)
        mouseClick(edge, 100, 300)
        compare(gPageStack.depth, 2)
        wait(100)
        compare(gPageStack.depth, 2)
        tryCompare(gPageStack, "depth", 1, 500)
    }

    function test_clickInsideTheBoxDoesNotClose() {
        const popover = gPageStack.push(popoverComponent, { showCaretAtX: 100, showCaretAtY: 300 },
                                        StackView.Immediate)
        const box = findChild(popover, "popoverBox")
        mouseClick(box, 10, 10)
        compare(gPageStack.depth, 2)
        popover.dismissOutsideClick = false
        mouseClick(popover, 700, 50)
        compare(gPageStack.depth, 2)
        popover.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(gPageStack.depth, 1)
    }

    // Wheel scrolling: 120 angle units are three lines of 20 pixels.
    Component {
        id: listComponent
        BaseListView {
            width: 200
            height: 200
            model: 50
            delegate: Item { width: 200; height: 40 }
        }
    }

    function test_wheelStep() {
        const list = createTemporaryObject(listComponent, testCase)
        mouseWheel(list, 100, 100, 0, -120)
        compare(list.contentY, 60)
        mouseWheel(list, 100, 100, 0, 240)
        compare(list.contentY, 0)
        list.model = 3
        mouseWheel(list, 100, 100, 0, -120)
        compare(list.contentY, 0)
    }

    Component {
        id: containerComponent
        FieldContainer {
            labelItem: Label { text: "Label" }
            valueItem: Label { text: "Value" }
        }
    }

    function test_fieldContainerArrangement_data() {
        return [ { tag: "desktop", mode: "desktop", helper: false, width: 300, besides: true },
                 { tag: "wide mobile", mode: "mobile", helper: false, width: 400, besides: true },
                 { tag: "narrow mobile", mode: "mobile", helper: false, width: 300, besides: false },
                 { tag: "assistant window", mode: "desktop", helper: true, width: 500, besides: false } ]
    }

    function test_fieldContainerArrangement(row) {
        resizeWindowFor(row.mode)
        const container = createTemporaryObject(containerComponent, testCase, { isHelper: row.helper })
        container.width = row.width
        compare(container.sidebyside, row.besides)
        resizeWindowFor("desktop")
    }

    Component {
        id: splitComponent
        SplitControl {
            width: 600
            height: 100
            Item { objectName: "a"; width: 200; Layout.minimumWidth: 100; Layout.maximumWidth: 300 }
            Item { objectName: "b"; Layout.fillWidth: true; Layout.minimumWidth: 100 }
            Item { objectName: "c"; width: 100; Layout.minimumWidth: 50 }
        }
    }

    function test_splitControlLayoutAndDrag() {
        const split = createTemporaryObject(splitComponent, testCase)
        const a = findChild(split, "a"), b = findChild(split, "b"), c = findChild(split, "c")
        compare(a.x, 0)
        compare(a.width, 200)
        compare(b.x, 201)
        compare(c.width, 100)
        compare(b.width, 600 - 200 - 100 - 2)
        mouseDrag(split, 200, 50, 300, 0)
        compare(a.width, 300)
        mouseDrag(split, 300, 50, 300, 0)
        compare(a.width, 300)
        c.visible = false
        compare(b.width, 600 - 300 - 1)
    }

    Component {
        id: checkboxComponent
        ColumnLayout { PrefsCheckbox { text: "one\r\ntwo\nthree"; summary: "" } }
    }

    function test_prefsCheckboxKeepsOneLine() {
        const layout = createTemporaryObject(checkboxComponent, testCase)
        const box = layout.children[0]
        compare(box.checkBox.contentItem.text, "onetwothree")
        compare(box.children[1].visible, false)
    }

    Component { id: delegateComponent; PrefsItemDelegate { firstItem: true; lastItem: true; width: 300 } }

    function test_prefsDividers() {
        const row = createTemporaryObject(delegateComponent, testCase)
        const fusion = KelvraStyle.style !== "Universal"
        compare(findChild(row, "topDivider").visible, fusion)
        compare(findChild(row, "bottomDivider").visible, fusion)
        row.showInUniversal = true
        verify(findChild(row, "topDivider").visible)
    }

    Component {
        id: boxComponent
        PrefsSettingsBox { settingslabel: "Proxy"; width: 500; contents: Item { width: 10; height: 10 } }
    }

    function test_settingsBox() {
        const box = createTemporaryObject(boxComponent, testCase)
        compare(findChild(box, "settingsLabel").text, "Proxy:")
        box.sidebyside = true
        compare(findChild(box, "settingsContents").x, 210)
    }

    Component {
        id: reorderComponent
        Item {
            width: 400
            height: 400
            readonly property alias first: first
            readonly property alias second: second
            Column {
                width: 400
                DragableRepeater {
                    id: first
                    backendModel: ["a", "b", "c"]
                    dropMime: "rows/first"
                    function buildDelegateItem(parent, index) {
                        rowLabel.createObject(parent, { text: backendModel[index] })
                    }
                }
                Label { objectName: "after"; text: "after the rows"; height: 20 }
            }
            Column {
                y: 200
                width: 400
                DragableRepeater {
                    id: second
                    backendModel: ["x", "y"]
                    dropMime: "rows/second"
                    function buildDelegateItem(parent, index) {
                        rowLabel.createObject(parent, { text: backendModel[index] })
                    }
                }
            }
        }
    }
    Component { id: rowLabel; Label { objectName: "rowText"; height: 40; width: 100 } }
    Component { id: scrollSpy; SignalSpy { signalName: "scroll" } }

    // The labels of a repeater's rows, top to bottom as shown.
    function shownOrder(repeater) {
        const rows = []
        for (let i = 0; i < repeater.count; ++i)
            rows.push(repeater.itemAt(i))
        rows.sort(function (a, b) { return a.y - b.y })
        return rows.map(function (r) { return findChild(r, "rowText").text })
    }

    function dragRow(item, fromY, toY) {
        mousePress(item, 100, fromY)
        // Drop areas hear of a move from a posted event: let each one arrive.
        for (let y = fromY; y !== toY; y += (toY > fromY ? 5 : -5)) {
            mouseMove(item, 100, y, -1, Qt.LeftButton)
            wait(0)
        }
        mouseMove(item, 100, toY, -1, Qt.LeftButton)
        wait(0)
        mouseRelease(item, 100, toY)
    }

    function test_draggingReordersOnlyRowsOfItsKind() {
        const view = createTemporaryObject(reorderComponent, testCase)
        const scrolls = createTemporaryObject(scrollSpy, testCase, { target: view.first })
        tryCompare(view.first, "count", 3)
        compare(shownOrder(view.first), ["a", "b", "c"])
        dragRow(view, 20, 100)
        tryVerify(function () { return shownOrder(view.first).join() === "b,c,a" }, 1000, shownOrder(view.first).join())
        compare(findChild(view, "after").y, 120)
        verify(scrolls.count > 0)
        // The last row over rows of another kind: nothing moves, on either side.
        dragRow(view, 100, 230)
        wait(50)
        compare(shownOrder(view.second), ["x", "y"])
        compare(shownOrder(view.first), ["b", "c", "a"])
    }

    Component {
        id: tabComponent
        Item {
            width: 300
            height: 60
            readonly property alias tab: tab
            TabBar {
                width: 300
                height: 60
                PrefsTabButton { id: tab; tabButtonTitle: "Security" }
                PrefsTabButton { objectName: "other"; tabButtonTitle: "Browser extensions and more" }
            }
        }
    }

    function test_tabButtonTipOnlyForACutTitle_data() {
        return [ { tag: "whole title", name: "Security", shown: false },
                 { tag: "cut title", name: "Browser extensions and more", shown: true } ]
    }

    function test_tabButtonTipOnlyForACutTitle(row) {
        const bar = createTemporaryObject(tabComponent, testCase)
        const tab = bar.tab
        tab.tabButtonTitle = row.name
        compare(tab.width, 50)
        compare(tab.height, 55)
        mouseMove(tab, 25, 20)
        tryCompare(tab, "hovered", true)
        compare(tab.ToolTip.delay, 1000)
        wait(1200)
        compare(tab.ToolTip.toolTip.visible && tab.ToolTip.toolTip.text === row.name, row.shown)
        compare(tab.ToolTip.text, row.name)
    }

    function test_tabButtonAnnouncesBeingChecked() {
        const bar = createTemporaryObject(tabComponent, testCase)
        const spy = createTemporaryObject(tabSpy, testCase, { target: bar.tab })
        bar.tab.checked = false
        compare(spy.count, 0)
        mouseClick(bar.tab)
        compare(spy.count, 1)
        mouseClick(bar.tab)
        compare(spy.count, 1)
    }
    Component { id: tabSpy; SignalSpy { signalName: "tabButtonClicked" } }

    function test_loaderPageShowsTheTitlebarOfItsContent() {
        const page = gPageStack.push(loaderPageComponent, { source: "qrc:/qml/stubs/TitledContent.qml" }, StackView.Immediate)
        tryCompare(page.loader, "status", Loader.Ready)
        compare(page.loader.item.showTitlebar, true)
        page.source = "qrc:/qml/controls/FocusEater.qml"
        tryCompare(page.loader, "status", Loader.Ready)
    }
    Component { id: loaderPageComponent; LoaderPage {} }
}
