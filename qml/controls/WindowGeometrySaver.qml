import QtQuick 2.9
import QtQuick.Window 2.3
import Qt.labs.settings 1.0
import KelvraStyle 1.0

// Keeps a window's position, size, state and screen in the per-user settings
// store, under the group windowName.
Item {
    id: root

    property var window: null
    property string windowName: ""
    property int defaultWidthDesktop: KelvraStyle.style === "Fusion" ? 880 : 1024
    property int defaultHeightDesktop: KelvraStyle.style === "Fusion" ? 490 : 570

    // The store exists once the application has named itself (organisation
    // and domain select the per-user settings file).
    property var settings: null

    function saveSettings() {
        const store = settings
        if (!window || !store)
            return
        const visibility = window.visibility
        if (visibility === Window.Windowed) {
            store.x = window.x
            store.y = window.y
            store.width = window.width
            store.height = window.height
            store.visibility = visibility
        } else if (visibility === Window.FullScreen || visibility === Window.Maximized) {
            store.visibility = visibility
        }
        store.screen = window.screen ? window.screen.name : ""
        // Written even when it equals the default, so the key always exists.
        store.setValue("screen", store.screen)
    }

    function launchScreen() {
        const screens = Qt.application.screens
        const index = cLaunchScreen
        return screens[index] ? screens[index] : screens[0]
    }

    // Touching an edge counts as off the screen.
    function isOffScreen(screen) {
        const left = screen.virtualX, top = screen.virtualY
        const right = left + screen.width, bottom = top + screen.height
        return left >= window.x || right <= window.x + window.width
                || top >= window.y || bottom <= window.y + window.height
    }

    function setWindowFrameFromLastSize(setVisibility) {
        const store = settings
        if (!window || !store)
            return
        if (setVisibility === undefined)
            setVisibility = true
        const stored = store.width !== 0 && store.height !== 0
        if (stored) {
            window.x = store.x
            window.y = store.y
            window.width = store.width
            window.height = store.height
        }
        const screen = launchScreen()
        const lastName = cLastScreenName
        if (screen && (isOffScreen(screen) || screen.name !== lastName)) {
            if (screen.width <= window.width)
                window.width = screen.width - 40
            if (screen.height <= window.height)
                window.height = screen.height - 100
            window.x = screen.virtualX + (screen.width - window.width) / 2
            window.y = screen.virtualY + (screen.height - window.height) / 2
            saveTimer.restart()
        }
        if (stored && setVisibility)
            window.visibility = store.visibility
    }

    Component {
        id: storeComponent
        Settings {
            category: root.windowName
            property int x: 0
            property int y: 0
            property int width: root.defaultWidthDesktop
            property int height: root.defaultHeightDesktop
            property int visibility: 1
            property string screen: ""
        }
    }

    Timer {
        id: saveTimer
        interval: 100
        onTriggered: root.saveSettings()
    }

    Connections {
        target: root.window
        function onXChanged() { saveTimer.restart() }
        function onYChanged() { saveTimer.restart() }
        function onWidthChanged() { saveTimer.restart() }
        function onHeightChanged() { saveTimer.restart() }
        function onScreenChanged() { saveTimer.restart() }
        function onVisibilityChanged(visibility) {
            if (root.settings && root.window.visibility === Window.Windowed
                    && root.settings.visibility === Window.Maximized)
                root.setWindowFrameFromLastSize(false)
            saveTimer.restart()
        }
    }

    Component.onCompleted: {
        if (Qt.application.organization !== "" && Qt.application.domain !== "")
            settings = storeComponent.createObject(root)
        setWindowFrameFromLastSize(false)
    }
}
