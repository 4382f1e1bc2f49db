import QtQuick 2.9

// Content of a loader page that has a title bar of its own.
Item {
    property bool showTitlebar: false
}
