import QtQuick 2.9
import QtQuick.Controls 2.3

Page {
    objectName: "MainPage"
    property int addPageWidth: 0
    signal showSidebar()
}
