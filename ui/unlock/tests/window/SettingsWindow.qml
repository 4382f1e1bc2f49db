import QtQuick 2.12
import QtQuick.Controls 2.3

// The main window's page stack with the settings panel opened on its security page.
Item {
    id: root
    width: 800
    height: 720
    readonly property alias pageStack: gPageStack

    StackView {
        id: gPageStack
        anchors.fill: parent
    }

    // Puts the restore prompt on the panel's own stack, as the vault list's restore does.
    // The road to it from a cloud restore is driven over the real core in the setup road
    // window test; this window has no restore handler.
    function openRestore(properties) {
        return gPageStack.currentItem.panelStack.push("qrc:/qml/components/authenticator/RestoreAuthenticatorPage.qml",
                                                      properties)
    }

    // A prompt page over the panel, as the screens that need one push it. The sync section
    // pushes the password-mismatch prompt on its handler's report; the setup screens'
    // tests drive that push.
    function openPage(url, properties) {
        return gPageStack.push(url, properties)
    }
    function closePages() {
        gPageStack.pop(null)
    }

    // Back to one settings page alone on the panel, as a click on its tab does.
    function showTab(name) {
        gPageStack.pop(null)
        gPageStack.currentItem.openTab(name)
        return gPageStack.currentItem.panelStack.currentItem
    }

    function tab(name) {
        const tabs = gPageStack.currentItem.tabs
        for (let i = 0; i < tabs.count; ++i)
            if (tabs.itemAt(i).objectName === "tab-" + name)
                return tabs.itemAt(i)
        return null
    }

    Component.onCompleted: gPageStack.push("qrc:/qml/components/settings/SettingsPage.qml", {openSetting: "security"})
}
