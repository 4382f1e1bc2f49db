import QtQuick 2.9
import QtQuick.Controls 2.3

Item {
    id: popup
    objectName: "PrintPopup"
    function close() {
        if (popup.StackView.view && popup.StackView.status === StackView.Active)
            popup.StackView.view.pop()
    }
    // Escape leaves, as on the real pop-up's first page.
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: close()
}
