import QtQuick 2.9

Item {
    objectName: "Sidebar"
    signal showSidebar()
    signal hideSidebar()
    signal showVaultPopup()
}
