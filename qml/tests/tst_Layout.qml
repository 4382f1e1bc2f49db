import QtQuick 2.9
import QtQuick.Window 2.3
import QtQuick.Layouts 1.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/components"
import "qrc:/qml/controls"
import "qrc:/qml/actions"
import "qrc:/qml/globals"

TestCase {
    id: testCase
    visible: true
    name: "Layout"
    when: windowShown
    width: 1000
    height: 600

    UIState { id: gUIState }
    GlobalActions { id: gActions }
    StandInRootItem { id: gRootItem; anchors.fill: parent }

    Component {
        id: layoutComponent
        ResponsiveLayout {
            width: 1000
            height: 600
            sideSource: "qrc:/qml/components/sidebar/Sidebar.qml"
            sideSourceSmall: "qrc:/qml/components/sidebar/SidebarSmall.qml"
            masterSource: "qrc:/qml/components/main/MainPage.qml"
            detailSource: "qrc:/qml/components/RightSidePane.qml"
        }
    }

    SignalSpy { id: vaultPopupSpy; signalName: "showVaultPopup" }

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

    function cleanup() { resizeWindowFor("desktop") }

    function pane(layout, name) { return findChild(layout, name) }

    function test_modesMoveThePanes() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        const sidebar = pane(layout, "sidePane"), small = pane(layout, "sidePaneSmall")
        compare(sidebar.parent, pane(layout, "sidePaneDesktop"))
        compare(small.parent, null)
        verify(!layout.drawer.interactive)
        resizeWindowFor("tab")
        compare(sidebar.parent, pane(layout, "drawerPane"))
        compare(small.parent, pane(layout, "sidePaneTab"))
        compare(pane(layout, "masterPane").parent, pane(layout, "masterPaneTab"))
        verify(layout.drawer.interactive)
        resizeWindowFor("mobile")
        compare(small.parent, pane(layout, "sidePaneMobile"))
        compare(pane(layout, "masterPane").parent, pane(layout, "masterPaneMobile"))
        compare(pane(layout, "detailPane").parent, pane(layout, "detailPaneTab"))
        verify(!pane(layout, "splitterTab").visible)
        resizeWindowFor("desktop")
        compare(small.parent, null)
        verify(!layout.drawer.interactive)
        compare(pane(layout, "detailPane").parent, pane(layout, "detailPaneDesktop"))
    }

    function test_paneWidthsPerStyle() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        // Stored widths of earlier layouts may replace the defaults; the bounds hold.
        const fusion = KelvraStyle.style === "Fusion"
        const side = pane(layout, "sidePaneDesktop"), master = pane(layout, "masterPaneDesktop")
        compare(side.Layout.minimumWidth, fusion ? 180 : 240)
        compare(side.Layout.maximumWidth, fusion ? 260 : 320)
        compare(master.Layout.minimumWidth, fusion ? 240 : 280)
        compare(master.Layout.maximumWidth, fusion ? 280 : 360)
        verify(side.width >= side.Layout.minimumWidth && side.width <= side.Layout.maximumWidth)
        compare(pane(layout, "sidePaneTab").width, fusion ? 45 : 56)
    }

    function test_vaultPopupRequestByMode() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        vaultPopupSpy.target = layout
        vaultPopupSpy.clear()
        const small = pane(layout, "sidePaneSmall").item
        small.showVaultPopup()
        compare(vaultPopupSpy.count, 0)
        resizeWindowFor("tab")
        small.showVaultPopup()
        compare(vaultPopupSpy.count, 1)
        compare(vaultPopupSpy.signalArguments[0][0],
                pane(layout, "sidePaneTab").width + pane(layout, "masterPaneTab").width)
        resizeWindowFor("mobile")
        small.showVaultPopup()
        compare(vaultPopupSpy.signalArguments[1][0], pane(layout, "mobilePane").width)
    }

    function test_theFullSidebarOpensTheSwitcherOnTheDesktop() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        vaultPopupSpy.target = layout
        vaultPopupSpy.clear()
        pane(layout, "sidePane").item.showVaultPopup()
        compare(vaultPopupSpy.count, 1)
        compare(vaultPopupSpy.signalArguments[0][0], pane(layout, "sidePaneDesktop").width)
    }

    function test_menuBarFollowsStyleAndPreference() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        const bar = findChild(layout, "mainMenuBar")
        compare(bar.visible, KelvraStyle.style === "Fusion")
        cPreferences.showMenuBar = false
        verify(!bar.visible)
        cPreferences.showMenuBar = true
    }

    function test_addPageWidthFollowsTheDetail() {
        const layout = createTemporaryObject(layoutComponent, testCase)
        const master = pane(layout, "masterPane").item
        layout.detailWidth = 500
        compare(master.addPageWidth, 600)
        layout.detailWidth = 700
        compare(master.addPageWidth, 700)
    }

    // The geometry saver against a stored frame.
    Component {
        id: windowComponent
        Window {
            id: win
            width: 400
            height: 300
            property alias saver: saver
            WindowGeometrySaver { id: saver; window: win; windowName: "testWindow" }
        }
    }

    function test_oversizedStoredWindowIsReducedAndCentred() {
        const win = createTemporaryObject(windowComponent, testCase)
        const screen = Qt.application.screens[0]
        win.saver.settings.width = 2 * screen.width
        win.saver.settings.height = 2 * screen.height
        win.saver.settings.x = 10
        win.saver.settings.y = 10
        win.saver.setWindowFrameFromLastSize(false)
        compare(win.width, screen.width - 40)
        compare(win.height, screen.height - 100)
        compare(win.x, screen.virtualX + 20)
        compare(win.y, screen.virtualY + 50)
    }

    function test_windowInsideTheScreenKeepsItsPlace() {
        const win = createTemporaryObject(windowComponent, testCase)
        const screen = Qt.application.screens[0]
        win.saver.settings.width = 200
        win.saver.settings.height = 150
        win.saver.settings.x = screen.virtualX + 30
        win.saver.settings.y = screen.virtualY + 40
        win.saver.settings.visibility = Window.Maximized
        win.saver.setWindowFrameFromLastSize(false)
        compare(win.width, 200)
        compare(win.x, screen.virtualX + 30)
        win.saver.setWindowFrameFromLastSize(true)
        compare(win.visibility, Window.Maximized)
    }
}
