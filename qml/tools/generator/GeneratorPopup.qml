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

    // Each opening gets a generator of its own, which reads the saved recipe and
    // makes a new password; a reused one would offer the last password again and
    // store its stale recipe over settings changed elsewhere.
    property bool live: false
    onAboutToShow: live = true
    // However the pop-up closes (Back, Escape, a click outside), a copied password goes into the history.
    onAboutToHide: if (pages.item) pages.item.initialPage.recordCopied()
    onClosed: live = false

    Loader {
        id: pages
        anchors.fill: parent
        active: popup.live
        sourceComponent: StackView {
            id: stack
            property alias initialPage: generatorPage
            initialItem: GeneratorPage {
                id: generatorPage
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
}
