import QtQuick 2.12
import QtQuick.Controls 2.3
import "qrc:/qml/tests"

// The main window's page stack with the settings panel opened on its security page.
Item {
    id: root
    width: 800
    height: 720

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack
    readonly property StackView pageStack: gPageStack
    // The panel over the main page, where the pages pushed over it return to.
    property Item panel: null

    // Puts the restore prompt on the panel's own stack, as the vault list's restore does.
    // The road to it from a cloud restore is driven over the real core in the setup road
    // window test; this window has no restore handler.
    function openRestore(properties) {
        return panel.panelStack.push("qrc:/qml/components/authenticator/RestoreAuthenticatorPage.qml", properties)
    }

    // A prompt page over the panel, as the screens that need one push it. The sync section
    // pushes the password-mismatch prompt on its handler's report; the setup screens'
    // tests drive that push.
    function openPage(url, properties) {
        return gPageStack.push(url, properties)
    }
    function closePages() {
        gPageStack.pop(panel)
    }

    // Back to one settings page alone on the panel, as a click on its tab does.
    function showTab(name) {
        gPageStack.pop(panel)
        panel.openTab(name)
        return panel.panelStack.currentItem
    }

    function tab(name) {
        const tabs = panel.tabs
        for (let i = 0; i < tabs.count; ++i)
            if (tabs.itemAt(i).objectName === "tab-" + name)
                return tabs.itemAt(i)
        return null
    }

    Component.onCompleted: panel = gPageStack.push("qrc:/qml/components/settings/SettingsPage.qml",
                                                   {openSetting: "security"})
}
