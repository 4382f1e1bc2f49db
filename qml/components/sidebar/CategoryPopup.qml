import QtQuick 2.9
import QtQuick.Controls 2.3

// The category management in a pop-up, opened from the sidebar.
Popup {
    id: root
    objectName: "categoryPopup"

    readonly property alias management: management

    modal: true
    focus: true
    padding: 0
    width: 380
    height: 460

    onAboutToShow: management.reload()

    contentItem: CategoryManagement { id: management }
}
