import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls/prefs"

// A check box that shows one preference and writes it on every change. After
// the write it follows the preference again, so a store that was refused and
// undone shows as such.
PrefsCheckbox {
    id: root

    property var target: null
    property string key: ""
    readonly property bool stored: !!target && !!target[key]

    checked: stored
    onToggled: write(checkBox.checked)

    function write(value) {
        if (target && target[key] !== value)
            target[key] = value
        checked = Qt.binding(function () { return root.stored })
    }
}
