import QtQuick 2.12
import QtQuick.Controls 2.3
import "GeneratorLaunchType.js" as LaunchType

// The generator in a side pop-up, opened from the main window, the item
// editor, the assistant or the share passphrase dialog.
Popup {
    id: popup
    objectName: "GeneratorPopup"
    property int launchType: LaunchType.main
    property string domain: ""
    signal filled(string password)

    modal: true
    x: parent ? parent.width - width : 0
    width: parent ? Math.min(420, parent.width) : 420
    height: parent ? parent.height : 600
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: GeneratorPage {
            launchType: popup.launchType
            domain: popup.domain
            pageStack: stack
            onCloseRequested: popup.close()
            onFilled: {
                popup.filled(password)
                popup.close()
            }
        }
    }
}
