import QtQuick 2.9
import QtQuick.Controls 2.3
import "qrc:/qml/actions"

// The actions the main page's tool bar offers.
QtObject {
    readonly property string standsFor: "gActions"
    property DelayedAction newItemAction: DelayedAction { text: "New Item" }
    property DelayedAction lockAction: DelayedAction { text: "Lock" }
    property DelayedAction generatePasswordAction: DelayedAction { text: "Generate Password"; enabled: false }
    property DelayedAction settingsAction: DelayedAction { text: "Settings" }
}
