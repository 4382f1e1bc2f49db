import QtQuick 2.9
import QtQuick.Controls 2.3

Popup {
    objectName: "AlertPopup"
    width: 200
    height: 80
    property string title
    property string subtitle
    property string imageSource
    property string leftButtonText
    property string rightButtonText
    property string size
    signal clicked()
}
