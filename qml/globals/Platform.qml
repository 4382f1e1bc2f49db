pragma Singleton
import QtQuick 2.9

// The one platform predicate of the screens: Linux takes the Windows branch.
QtObject {
    readonly property bool windows: Qt.platform.os === "windows" || Qt.platform.os === "linux"
    readonly property bool mac: Qt.platform.os === "osx"
}
