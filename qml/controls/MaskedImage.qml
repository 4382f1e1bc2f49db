import QtQuick 2.9

// A picture from the "customicon" provider with a mask type after ";".
Image {
    id: root

    property string masktype: "rect"
    property string imageSource: ""

    sourceSize.width: width
    sourceSize.height: height

    function applySource() {
        if (imageSource !== "")
            source = imageSource + ";" + masktype
    }

    onImageSourceChanged: applySource()
    onMasktypeChanged: applySource()
    Component.onCompleted: applySource()
}
