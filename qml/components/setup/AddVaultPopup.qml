import QtQuick 2.9
import QtQuick.Controls 2.3

// Adding a further vault: its name and icon, then the choice of a new vault or a restore.
Popup {
    id: popup
    objectName: "AddVaultPopup"

    property string openSetting: ""

    function disableDismissActions() { closePolicy = Popup.NoAutoClose }
    function enableDismissActions() { closePolicy = Popup.CloseOnEscape | Popup.CloseOnPressOutside }

    modal: true
    width: 520
    height: 620
    anchors.centerIn: parent
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    padding: 0

    // A lock leaves no vault half added over the login page.
    Connections {
        target: gUIState
        function onLockedChanged() {
            if (gUIState.locked)
                popup.close()
        }
    }

    StackView {
        id: stack
        anchors.fill: parent
        // The restore screen reaches the popup's dismiss switches through its page stack.
        function disableDismissActions() { popup.disableDismissActions() }
        function enableDismissActions() { popup.enableDismissActions() }
        initialItem: VaultNameIconPicker {
            canGoBack: false
            onBackPressed: popup.close()
            onSubmitted: {
                const free = gVaultModel.canSetVaultName(name)
                if (!free) {
                    error = qsTr("This vault name is already in use. Please use a different name!")
                    return
                }
                const add = stack.push(Qt.resolvedUrl("AddVault.qml"), {
                    vaultName: name,
                    vaultIcon: iconUUID,
                    createNewDescription: qsTr("Either you can create a new vault or restore an existing data into it.")
                })
                add.backPressed.connect(popup.close)
                add.vaultCreatedSucess.connect(function () { popup.close() })
            }
        }
    }
}
