import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Window 2.2
import "qrc:/qml/controls"

// The table every password field of the program is run through: each sequence of
// keys, clicks and focus changes goes to the field and to a plain text field, and
// after each step the secret the field holds must be the plain field's text. The
// plain field keeps the cursor at the end as a hidden password field does;
// nothing else distinguishes it. Placed in a TestCase, which it drives.
Item {
    id: bench

    property var testCase: null
    // The secretFieldDriver of the test program.
    property var driver: null

    anchors.fill: parent
    z: 10

    Component {
        id: oracleComponent
        BaseTextField {
            width: 300
            echoMode: TextInput.Password
            selectByMouse: false
            onCursorPositionChanged: {
                if (cursorPosition !== text.length)
                    cursorPosition = text.length
            }
        }
    }

    // What the focus goes to: a field beside, a pop-up and another window.
    TextField {
        id: elsewhere
        objectName: "elsewhere"
        x: 500
        y: parent.height - 45
        width: 200
    }
    Popup {
        id: popup
        focus: true
        x: 400
        y: 20
        width: 200
        height: 60
        TextField {
            id: popupField
            focus: true
            anchors.fill: parent
        }
    }
    Window {
        id: otherWindow
        width: 200
        height: 100
    }

    readonly property string printableAscii: {
        let all = ""
        for (let code = 32; code < 127; ++code)
            all += String.fromCharCode(code)
        return all
    }
    readonly property var texts: [
        {tag: "printable ASCII", first: printableAscii.substring(0, 48), second: printableAscii.substring(48)},
        {tag: "non-ASCII", first: "üß€\u00e9\u4e2d", second: "\ud83d\ude00\ud83d\udd11\u0301x"},
        // Backspace takes a surrogate pair at once.
        {tag: "surrogate pairs", first: "a\ud83d\ude00", second: "\ud83d\udd11\ud83c\udf89"}
    ]

    // Each step: [what, argument]; a sequence starts on an empty field. A sequence
    // marked plainReturn only runs on fields whose Return key does nothing else.
    readonly property var sequences: [
        {tag: "typing", steps: [["type", 1], ["type", 2]]},
        {tag: "backspace", steps: [["type", 1], ["key", Qt.Key_Backspace], ["key", Qt.Key_Backspace], ["type", 2],
                                   ["key", Qt.Key_Backspace]]},
        {tag: "backspace then undo", steps: [["type", 1], ["key", Qt.Key_Backspace], ["key", Qt.Key_Backspace],
                                             ["undo"], ["type", 2], ["undo"], ["undo"]]},
        {tag: "undo and redo", steps: [["type", 1], ["key", Qt.Key_Backspace], ["undo"], ["redo"], ["redo"],
                                       ["undo"], ["undo"], ["redo"], ["type", 2], ["redo"]]},
        {tag: "redo after undoing all", steps: [["type", 1], ["undo"], ["undo"], ["redo"], ["type", 2], ["undo"],
                                                ["redoAlt"]]},
        {tag: "typing over all", steps: [["type", 1], ["selectAll"], ["type", 2], ["undo"], ["redo"]]},
        {tag: "select all then Backspace", steps: [["type", 1], ["selectAll"], ["key", Qt.Key_Backspace], ["undo"],
                                                   ["key", Qt.Key_Delete], ["redo"], ["type", 2]]},
        {tag: "select all then Delete", steps: [["type", 1], ["selectAll"], ["key", Qt.Key_Delete], ["type", 2],
                                                ["undo"], ["undo"]]},
        {tag: "select all, focus to a pop-up", steps: [["type", 1], ["selectAll"], ["popup"], ["type", 2]]},
        {tag: "select all, focus to a pop-up and back", steps: [["type", 1], ["selectAll"], ["popup"], ["back"],
                                                                ["type", 2], ["undo"]]},
        {tag: "select all, another window and back", steps: [["type", 1], ["selectAll"], ["window"], ["type", 2],
                                                             ["undo"], ["redo"]]},
        {tag: "select all, Return", plainReturn: true,
         steps: [["type", 1], ["selectAll"], ["key", Qt.Key_Return], ["type", 2], ["undo"]]},
        {tag: "select all, focus to another field", steps: [["type", 1], ["selectAll"], ["away"], ["back"],
                                                            ["type", 2]]},
        {tag: "select all, Tab away", steps: [["type", 1], ["selectAll"], ["key", Qt.Key_Tab], ["back"],
                                              ["selectAll"], ["type", 2]]},
        {tag: "select part by keyboard", steps: [["type", 1], ["shift", Qt.Key_Left], ["shift", Qt.Key_Left],
                                                 ["type", 2], ["shift", Qt.Key_Home], ["key", Qt.Key_Backspace]]},
        {tag: "select by mouse", steps: [["type", 1], ["drag"], ["type", 2], ["doubleClick"], ["type", 1],
                                         ["key", Qt.Key_Backspace]]},
        {tag: "paste", steps: [["type", 1], ["paste", 2], ["type", 1], ["undo"], ["undo"], ["redo"]]},
        {tag: "paste over all", steps: [["type", 1], ["selectAll"], ["paste", 2], ["undo"], ["redo"], ["paste", 1]]},
        {tag: "paste after clearing", steps: [["type", 1], ["selectAll"], ["key", Qt.Key_Backspace], ["paste", 2],
                                              ["undo"], ["undo"]]},
        {tag: "paste from the menu", steps: [["type", 1], ["menuPaste", 2], ["undo"], ["type", 2], ["undo"]]},
        {tag: "cut", steps: [["type", 1], ["selectAll"], ["cut"], ["type", 2], ["undo"], ["undo"], ["redo"]]},
        {tag: "word deletion", steps: [["type", 1], ["word"], ["type", 2], ["undo"], ["undo"]]}
    ]

    function rows(fields) {
        const all = []
        for (const target of fields)
            for (const sequence of sequences.filter(function (s) { return !s.plainReturn || target.plainReturn }))
                for (const text of texts)
                    all.push({tag: target.tag + ": " + sequence.tag + ", " + text.tag, target: target, sequence: sequence,
                              text: text})
        return all
    }

    function reset() {
        popup.close()
        otherWindow.hide()
        driver.freeStandIns()
    }

    function focus(item) {
        // Clicked where a user aims: the left part, clear of any eye button.
        testCase.mouseClick(item, 8, item.height / 2)
        testCase.tryVerify(function () { return item.activeFocus }, 1000, "focus on the field")
    }

    function perform(step, item, text) {
        const ctrl = Qt.ControlModifier
        const argument = step[1] === 1 ? text.first : text.second
        switch (step[0]) {
        case "type": driver.typeText(argument); break
        case "key": testCase.keyClick(step[1]); break
        case "shift": testCase.keyClick(step[1], Qt.ShiftModifier); break
        case "selectAll": testCase.keyClick(Qt.Key_A, ctrl); break
        case "undo": testCase.keyClick(Qt.Key_Z, ctrl); break
        case "redo": testCase.keyClick(Qt.Key_Z, ctrl | Qt.ShiftModifier); break
        case "redoAlt": testCase.keyClick(Qt.Key_Y, ctrl); break
        case "cut": testCase.keyClick(Qt.Key_X, ctrl); break
        case "word": testCase.keyClick(Qt.Key_Backspace, ctrl); break
        case "paste":
            driver.setClipboardText(argument)
            testCase.keyClick(Qt.Key_V, ctrl)
            break
        case "menuPaste":
            driver.setClipboardText(argument)
            item.pasteAction.trigger()
            break
        case "popup":
            popup.open()
            testCase.tryVerify(function () { return popupField.activeFocus }, 1000, "pop-up has the focus")
            popup.close()
            testCase.tryVerify(function () { return !popup.visible }, 1000, "pop-up closed")
            break
        case "window":
            otherWindow.show()
            otherWindow.requestActivate()
            testCase.tryVerify(function () { return otherWindow.active }, 1000, "other window in front")
            bench.Window.window.requestActivate()
            testCase.tryVerify(function () { return item.activeFocus }, 1000, "focus back with the window")
            otherWindow.hide()
            break
        case "away": focus(elsewhere); break
        case "back": focus(item); break
        case "drag": testCase.mouseDrag(item, 4, item.height / 2, item.width / 2, 0); break
        case "doubleClick": testCase.mouseDoubleClickSequence(item, 8, item.height / 2); break
        default: testCase.fail("unknown step " + step[0])
        }
    }

    // `field` is the password field under test, already shown.
    function run(field, tag, sequence, text) {
        const oracle = testCase.createTemporaryObject(oracleComponent, bench, {x: 20, y: bench.height - 45})
        const held = []
        const expected = []
        for (const item of [field, oracle]) {
            focus(item)
            const seen = []
            for (const step of sequence.steps) {
                perform(step, item, text)
                seen.push(item === oracle ? item.text : item.pwdValidator.getTextInString())
            }
            if (item === field)
                held.push(...seen)
            else
                expected.push(...seen)
        }
        for (let i = 0; i < expected.length; ++i)
            testCase.compare(held[i], expected[i], tag + ", after " + JSON.stringify(sequence.steps[i]))
    }

    // Every stand-in is the character then typed over the selection: a field that
    // told edits apart by its text would take the new character for the old one.
    // `openField` shows a fresh field, `closeField` takes it away again.
    function runStandIns(target, openField, closeField) {
        const steps = [["type", 1], ["selectAll"], ["type", 2], ["key", Qt.Key_Backspace], ["undo"], ["undo"],
                       ["redo"], ["type", 2], ["selectAll"], ["type", 2], ["undo"]]
        // Return checks the text without an edit while the selection stays.
        if (target.plainReturn)
            steps.unshift(["type", 1], ["selectAll"], ["key", Qt.Key_Return], ["type", 2], ["undo"], ["undo"])
        for (let code = 32; code < 127; ++code) {
            const other = function (step) { return String.fromCharCode(32 + (code - 32 + step) % 95) }
            driver.fixStandIns(code)
            run(openField(target), target.tag, {tag: "over all", steps: steps},
                {first: other(1) + other(2), second: String.fromCharCode(code)})
            closeField()
        }
        driver.freeStandIns()
    }
}
