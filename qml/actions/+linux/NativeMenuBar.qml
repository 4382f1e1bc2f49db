import QtQuick 2.9

// No global menu bar on this platform.
QtObject {
    property var window: null
}
