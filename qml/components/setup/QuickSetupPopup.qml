import QtQuick 2.9
import QtQuick.Controls 2.3

// The quick set-up after the first vault has been created or restored.
Popup {
    id: popup
    objectName: "QuickSetupPopup"

    property bool isRestored: false

    modal: true
    width: 480
    height: 520
    anchors.centerIn: parent
    padding: 0

    StackView {
        anchors.fill: parent
        initialItem: QuickSetup {
            isRestored: popup.isRestored
            onBackPressed: popup.close()
        }
    }
}
