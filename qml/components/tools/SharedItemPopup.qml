import QtQuick 2.12
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../../tools/share"

// The shared-item pop-up, pushed on the main page stack: its page follows the
// share importer's state; closing it drops the pending share.
Item {
    id: popup
    objectName: "SharedItemPopup"

    function pageFor(state) {
        switch (state) {
        case KelvraEnum.ShareImporterAskPassPhrase: return keyPage
        case KelvraEnum.ShareImporterAddOrUpdateItem: return addUpdatePage
        case KelvraEnum.ShareImporterAddItem: return addPage
        case KelvraEnum.ShareImporterLinkInvalid: return linkErrorPage
        case KelvraEnum.ShareImporterFileInvalid: return fileErrorPage
        }
        return null
    }
    function follow(state) {
        const page = pageFor(state)
        if (page)
            stack.replace(null, page)
        else
            close()
    }
    function close() {
        if (gShareImporter.state !== KelvraEnum.ShareImporterStateNone)
            gShareImporter.discardCurrentItem()
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }

    Component.onCompleted: follow(gShareImporter.state)
    Keys.onEscapePressed: close()

    Connections {
        target: gShareImporter
        function onStateChanged(state) { popup.follow(state) }
    }

    Component { id: keyPage; PassphraseAuthenticator {} }
    Component { id: addUpdatePage; ShareAddUpdatePage { onAddAsNew: stack.push(addPage) } }
    Component { id: addPage; ShareAddPage { onCancelled: popup.close() } }
    Component { id: linkErrorPage; ShareErrorPage { fileInvalid: false } }
    Component { id: fileErrorPage; ShareErrorPage { fileInvalid: true } }

    Rectangle { anchors.fill: parent; color: "#60000000"; MouseArea { anchors.fill: parent } }
    Pane {
        anchors.centerIn: parent
        width: Math.min(parent.width, 460)
        height: Math.min(parent.height, 440)
        padding: 0
        StackView { id: stack; objectName: "sharedItemPages"; anchors.fill: parent }
        ToolButton {
            objectName: "closeButton"
            anchors.right: parent.right
            text: "✕"
            onClicked: popup.close()
        }
    }
}
