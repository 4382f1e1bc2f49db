import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtGraphicalEffects 1.0
import KelvraStyle 1.0
import QtQuick.Controls.Universal 2.2
import QtQuick.Window 2.3
import "controls"
import "globals"

// The main window: shared state and the window's own sizes and modes.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true

    // Linux takes the Windows branch.
    readonly property bool windowsLike: Qt.platform.os === "windows" || Qt.platform.os === "linux"
    property int defaultWidthDesktop: KelvraStyle.style === "Fusion" ? 880 : 1024
    property int defaultHeightDesktop: KelvraStyle.style === "Fusion" ? 490 : 570
    property int minWidthDesktop: windowsLike ? 360 : defaultWidthDesktop
    property int minHeightDesktop: 520
    property string windowTitle: Qt.platform.os === "osx" ? "" : qsTr("Kelvra")

    width: defaultWidthDesktop
    height: defaultHeightDesktop
    minimumWidth: minWidthDesktop
    minimumHeight: minHeightDesktop
    title: windowTitle
    flags: Qt.Window | Qt.WindowFullscreenButtonHint
    screen: typeof cLaunchScreen !== "undefined" && Qt.application.screens[cLaunchScreen]
            ? Qt.application.screens[cLaunchScreen] : Qt.application.screens[0]
    Universal.theme: KelvraStyle.theme === "dark" ? Universal.Dark : Universal.Light

    function modeForWidth(w) {
        if (w >= defaultWidthDesktop)
            return "desktop"
        return w >= 600 ? "tab" : "mobile"
    }

    function initStyle(topitem) {
        if (KelvraStyle.style !== "Fusion")
            return
        topitem.palette.window = systemPalette.window
        topitem.palette.windowText = systemPalette.windowText
        topitem.palette.alternateBase = systemPalette.alternateBase
        topitem.palette.base = systemPalette.base
        topitem.palette.text = systemPalette.text
        topitem.palette.button = systemPalette.button
        topitem.palette.buttonText = systemPalette.buttonText
        topitem.palette.toolTipText = systemPalette.text
        topitem.palette.toolTipBase = systemPalette.window
    }

    KelvraStyle.onThemeChanged: initStyle(mainWindow)

    Component.onCompleted: {
        initStyle(mainWindow)
        if (!cDeviceInfo.showGlobalMenu && nativeMenubar)
            nativeMenubar.destroy()
    }

    onWidthChanged: cDeviceInfo.mode = modeForWidth(width)

    onActiveChanged: {
        if (active && cPreferences.isHelperActive !== undefined)
            cPreferences.isHelperActive = false
    }

    onClosing: {
        if (cMainWindow.maximized !== undefined)
            cMainWindow.maximized = mainWindow.visibility === Window.Maximized
        if (typeof cMainWindow.hideAllPopupsBeforeClosing === "function")
            cMainWindow.hideAllPopupsBeforeClosing()
        mainWindow.hide()
        close.accepted = true
    }

    UIState {
        id: gUIState
    }

    // The native menu bar is not shown on this platform; its builder comes with
    // the action set.
    property var nativeMenubar: null

    SystemPalette {
        id: systemPalette
        colorGroup: SystemPalette.Active
    }
}
