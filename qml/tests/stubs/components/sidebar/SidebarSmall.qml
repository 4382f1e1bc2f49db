import QtQuick 2.9
import QtQuick.Controls 2.3

Page {
    objectName: "SidebarSmall"
    signal showSidebar()
    signal showVaultPopup()
}
