import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml/stubs"

StubPage {
    id: popup
    objectName: "VaultPopup"
    stubName: "VaultPopup"
    property string vaultUUID: ""
    property int setSyncCloudId: -1
    signal closed()
    function close() {
        if (popup.StackView.view && popup.StackView.view.currentItem === popup)
            popup.StackView.view.pop()
        closed()
    }
    // Escape steps back from the vault's page, which closes the real pop-up.
    StackView.onActivated: forceActiveFocus()
    Keys.onEscapePressed: close()
}
