import QtQuick 2.9

// A focus scope that holds focus without showing anything.
FocusScope {
    id: root
    width: inner.width
    height: inner.height

    Rectangle {
        id: inner
        width: root.parent ? root.parent.width : 0
        height: root.parent ? root.parent.height : 0
        color: "transparent"
    }
}
