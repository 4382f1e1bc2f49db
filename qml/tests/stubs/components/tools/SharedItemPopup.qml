import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0

Item {
    id: popup
    objectName: "SharedItemPopup"
    // Closing drops the pending share, as the real pop-up does.
    function close() {
        if (gShareImporter.state !== KelvraEnum.ShareImporterStateNone)
            gShareImporter.discardCurrentItem()
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }
    ToolButton {
        objectName: "closeButton"
        anchors.right: parent.right
        text: "✕"
        onClicked: popup.close()
    }
}
