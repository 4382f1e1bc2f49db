import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../../../qml/globals"
import "../../../../qml/tests"

// The template picker on a page stack, as the main window pushes it; the editor and
// the questions it asks go on the same stack.
Rectangle {
    id: host
    width: 900
    height: 700
    color: "white"

    property var picker: null
    property string chosenTemplate: ""

    // What the window offers the pages it pushes.
    StandInMainWindow { id: cMainWindow }
    UIState { id: gUIState }

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component.onCompleted: {
        picker = gPageStack.push(Qt.resolvedUrl("../../../../qml/items/TemplatePicker.qml"), { vaultUUID: "primary" })
        picker.chosen.connect(function (uuid) { host.chosenTemplate = uuid })
    }
}
