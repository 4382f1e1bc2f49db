import QtQuick 2.9

Item {
    objectName: "MainPage"
    property int addPageWidth: 0
    signal showSidebar()
}
