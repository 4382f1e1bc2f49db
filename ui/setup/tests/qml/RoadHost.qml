import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../../../qml/tests"

// One set-up page with the main stack's root, its page stack and the window's actions in reach, as
// the program shows it.
Item {
    property alias source: loader.source
    readonly property alias page: loader.item

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack
    StandInActions { id: gActions }

    Loader {
        id: loader
        anchors.fill: parent
    }
}
