import QtQuick 2.9

Item {
    objectName: "SidebarSmall"
    signal showSidebar()
    signal showVaultPopup()
}
