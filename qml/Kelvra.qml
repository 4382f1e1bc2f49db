import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import QtGraphicalEffects 1.0
import KelvraStyle 1.0
import QtQuick.Controls.Universal 2.2
import QtQuick.Window 2.3
import "controls"
import "actions"
import "globals"

// The main window: shared state, actions, menu bar and the main page stack.
ApplicationWindow {
    id: mainWindow
    objectName: "mainWindow"
    visible: true

    property int defaultWidthDesktop: KelvraStyle.style === "Fusion" ? 880 : 1024
    property int defaultHeightDesktop: KelvraStyle.style === "Fusion" ? 490 : 570
    property int minWidthDesktop: Platform.windows ? 360 : defaultWidthDesktop
    property int minHeightDesktop: 520
    property string windowTitle: Platform.mac ? "" : qsTr("Kelvra")

    readonly property var gActions: shell.item ? shell.item.actions : null
    readonly property var mainStack: shell.item ? shell.item.stack : null

    width: defaultWidthDesktop
    height: defaultHeightDesktop
    minimumWidth: minWidthDesktop
    minimumHeight: minHeightDesktop
    title: windowTitle
    flags: Qt.Window | Qt.WindowFullscreenButtonHint
    screen: Qt.application.screens[cLaunchScreen] || Qt.application.screens[0]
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

    Component.onCompleted: initStyle(mainWindow)

    onWidthChanged: cDeviceInfo.mode = modeForWidth(width)
    onScreenChanged: {
        if (mainStack)
            mainStack.rePaint()
    }

    onActiveChanged: {
        if (active && cPreferences.isHelperActive !== undefined)
            cPreferences.isHelperActive = false
    }

    onClosing: {
        cMainWindow.maximized = mainWindow.visibility === Window.Maximized
        cMainWindow.hideAllPopupsBeforeClosing()
        mainWindow.hide()
        close.accepted = true
    }

    WindowGeometrySaver {
        id: mainWindowGeometrySaver
        window: mainWindow
        windowName: "mainWindow"
    }

    Connections {
        target: cMainWindow
        ignoreUnknownSignals: true
        function onTitleBarMerged() { mainWindowGeometrySaver.setWindowFrameFromLastSize() }
    }

    UIState {
        id: gUIState
    }
    readonly property alias uiState: gUIState

    Loader {
        id: shell
        anchors.fill: parent
        sourceComponent: Item {
            readonly property alias actions: gActions
            readonly property alias stack: mainStack

            // Only where the platform has a global menu bar.
            property var nativeMenubar: null

            Component {
                id: nativeMenubarComponent
                NativeMenuBar { window: mainWindow }
            }

            GlobalActions {
                id: gActions
            }

            MainStack {
                id: mainStack
                anchors.fill: parent
                visible: false
            }

            Component.onCompleted: {
                if (cDeviceInfo.showGlobalMenu)
                    nativeMenubar = nativeMenubarComponent.createObject(mainWindow)
            }
        }
    }

    SystemPalette {
        id: systemPalette
        colorGroup: SystemPalette.Active
    }
}
