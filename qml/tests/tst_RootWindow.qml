import QtQuick 2.9
import QtQuick.Window 2.3
import QtTest 1.2
import KelvraStyle 1.0

TestCase {
    id: testCase
    name: "RootWindow"

    property var window: null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        compare(component.status, Component.Ready, component.errorString())
        window = component.createObject(null)
        verify(window)
    }

    function cleanupTestCase() { window.destroy() }

    function test_sizes() {
        const fusion = KelvraStyle.style === "Fusion"
        compare(window.objectName, "mainWindow")
        compare(window.defaultWidthDesktop, fusion ? 880 : 1024)
        compare(window.defaultHeightDesktop, fusion ? 490 : 570)
        compare(window.minimumWidth, 360)
        compare(window.minimumHeight, 520)
        compare(window.title, "Kelvra")
    }

    function test_modeFollowsWidth_data() {
        return [ { tag: "tab", width: 700, mode: "tab" }, { tag: "edge of tab", width: 600, mode: "tab" },
                 { tag: "mobile", width: 599, mode: "mobile" }, { tag: "narrowest", width: 360, mode: "mobile" },
                 { tag: "desktop again", width: 1200, mode: "desktop" } ]
    }

    function test_modeFollowsWidth(row) {
        window.width = row.width
        compare(cDeviceInfo.mode, row.mode)
    }

    function test_desktopFromDefaultWidth() {
        window.width = window.defaultWidthDesktop - 1
        compare(cDeviceInfo.mode, "tab")
        window.width = window.defaultWidthDesktop
        compare(cDeviceInfo.mode, "desktop")
    }

    function test_closingRecordsMaximizedAndHides() {
        window.showMaximized()
        tryCompare(window, "visibility", Window.Maximized)
        const calls = cMainWindow.hideAllPopupsCalls()
        window.close()
        compare(cMainWindow.maximized, true)
        compare(cMainWindow.hideAllPopupsCalls(), calls + 1)
        compare(window.visible, false)
    }
}
