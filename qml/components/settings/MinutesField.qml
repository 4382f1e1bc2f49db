import QtQuick 2.9
import QtQuick.Controls 2.3

// A number field of the security page: only the pattern's numbers, arrows step by one.
TextField {
    id: field

    property var target: null
    property string key: ""
    property string pattern: "[1-9]\\d{0,3}"
    // The interval fields write on every edit, the clipboard field when it loses focus.
    property bool writeOnEdit: true

    implicitWidth: 70
    validator: RegExpValidator { regExp: new RegExp(field.pattern) }
    text: target ? String(target[key]) : ""

    function write(value) {
        if (target && value >= 1)
            target[key] = value
    }
    function reset() { text = Qt.binding(function () { return field.target ? String(field.target[field.key]) : "" }) }

    onTextEdited: {
        if (writeOnEdit && acceptableInput)
            write(parseInt(text))
    }
    onActiveFocusChanged: {
        if (!activeFocus && !writeOnEdit) {
            if (acceptableInput)
                write(parseInt(text))
            reset()
        }
    }
    // The arrows stay inside the numbers the pattern takes: Up at the top keeps the top.
    function fits(value) { return new RegExp("^(?:" + pattern + ")$").test(String(value)) }
    Keys.onUpPressed: {
        const next = parseInt(text) + 1
        if (fits(next))
            write(next)
        reset()
    }
    Keys.onDownPressed: {
        if (parseInt(text) > 1)
            write(parseInt(text) - 1)
        reset()
    }
}
