import QtQuick 2.9
import QtQuick.Controls 2.3

// An action whose work runs 100 ms after the trigger, once the menu that
// triggered it has closed.
Action {
    id: action

    signal triggerDelayed()

    property Timer timer: Timer {
        interval: 100
        repeat: false
        onTriggered: action.triggerDelayed()
        onRunningChanged: gUIState.actionRunning = running
    }

    function triggerChecked() { timer.restart() }

    onTriggered: timer.restart()
}
