import QtQuick 2.9
import QtQuick.Controls 2.3

// The assistant window's root: the shared actions, the UI state they read and
// the page host; Escape hides the window (or cancels a pairing).
Item {
    id: helperRoot
    objectName: "helperWindow"
    width: cRootWindowWidth
    height: cRootWindowHeight

    SystemPalette { id: systemPalette }

    // The window's face and frame; the root itself draws nothing.
    Rectangle {
        objectName: "helperBackground"
        anchors.fill: parent
        color: systemPalette.window
        border.color: systemPalette.mid
    }

    readonly property int pairingState: 2
    readonly property int readyVault: 2

    readonly property QtObject gUIState: QtObject {
        readonly property bool locked: cPrimaryVault.state !== helperRoot.readyVault
    }
    readonly property HelperActions gActions: HelperActions {
        locked: helperRoot.gUIState.locked
        onSettingsRequested: helperUi.pushPage("settings")
        onGeneratorRequested: generator.open()
    }
    readonly property alias gPageStack: helperUi.gPageStack

    function currentPage() { return helperUi.currentPage() }

    Shortcut {
        sequence: "Escape"
        onActivated: {
            if (cHelperUiContext.state === helperRoot.pairingState)
                cPairingHandler.handlePairUserCancelled()
            else
                cHelperWindow.hide()
        }
    }

    HelperUi {
        id: helperUi
        anchors.fill: parent
        actions: helperRoot.gActions
        uiState: helperRoot.gUIState
    }

    // The program's generator for the page in the browser: its password goes
    // to the browser the list answers. Made on first use.
    Loader {
        id: generator
        objectName: "generatorLoader"
        anchors.fill: parent
        z: 20
        function open() {
            if (status === Loader.Null)
                setSource("qrc:/qml/tools/generator/GeneratorPopup.qml",
                          { launchType: 2, domain: cHelperListModel.getCurrentDomain() })
            if (!item)
                return
            item.domain = cHelperListModel.getCurrentDomain()
            item.width = Math.min(item.width, helperRoot.width)
            item.open()
        }
    }
    Connections {
        target: generator.item
        function onFilled(password) { cHelperListModel.fillPassword(password) }
    }
}
