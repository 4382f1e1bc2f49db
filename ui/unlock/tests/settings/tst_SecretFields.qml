import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Window 2.2
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/controls"

// Every password field of the program against a plain text field fed the same
// keys, clicks and focus changes: after each step the secret the field holds is
// the text the plain field holds. The plain field keeps the cursor at the end as
// a hidden password field does; nothing else distinguishes it.
TestCase {
    id: testCase
    name: "SecretFields"
    when: windowShown
    visible: true
    width: 800
    height: 600

    StackView {
        id: stack
        anchors.fill: parent
    }

    readonly property string root: "qrc:/qml/components/"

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

    // What the focus goes to: a field beside, and a pop-up that takes it.
    TextField {
        id: elsewhere
        objectName: "elsewhere"
        x: 500
        y: 555
        z: 10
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

    // The fields: a page (opened on the stack) or a control, and the field in it.
    readonly property var fields: [
        {tag: "shared password field", control: "qrc:/qml/controls/SecureField.qml", plainReturn: true},
        {tag: "unlock field", control: root + "login/LoginTextField.qml", plainReturn: true},
        {tag: "confirm password control", control: root + "changePassword/ConfirmPasswordControl.qml",
         name: "confirmPasswordField"},
        {tag: "change password, new", page: "changePassword/ChangePasswordPage.qml",
         properties: {vaultUUID: "primary"}, name: "newPassword"},
        {tag: "change password, confirm", page: "changePassword/ChangePasswordPage.qml",
         properties: {vaultUUID: "primary"}, name: "confirmPassword"},
        {tag: "master password prompt", page: "authenticator/MPAuthenticatorPage.qml", name: "promptPassword"},
        {tag: "restore prompt", page: "authenticator/RestoreAuthenticatorPage.qml",
         properties: {restoreDirectoryPath: "/nowhere", vaultName: "Work"}, name: "promptPassword"},
        {tag: "PIN", page: "settings/PinSetupPage.qml", name: "firstPin"},
        {tag: "PIN, confirm", page: "settings/PinSetupPage.qml", name: "secondPin"}
    ]

    readonly property string printableAscii: {
        let all = ""
        for (let code = 32; code < 127; ++code)
            all += String.fromCharCode(code)
        return all
    }
    readonly property var texts: [
        {tag: "printable ASCII", first: printableAscii.substring(0, 48), second: printableAscii.substring(48)},
        {tag: "non-ASCII", first: "üß€\u00e9\u4e2d", second: "\ud83d\ude00\ud83d\udd11\u0301x"}
    ]

    // Each step: [what, argument]; a sequence starts on an empty field.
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

    function init() {
        tryVerify(function () { return !stack.busy }, 2000, "stack settled")
        stack.clear(StackView.Immediate)
        popup.close()
        harness.reset()
    }

    function openField(spec) {
        let field
        if (spec.page) {
            const page = stack.push(root + spec.page, spec.properties || {}, StackView.Immediate)
            verify(page !== null, "page " + spec.page)
            tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
            field = findChild(page, spec.name)
        } else {
            const component = Qt.createComponent(spec.control)
            verify(component.status === Component.Ready, component.errorString())
            const item = createTemporaryObject(component, testCase, {width: 300})
            field = spec.name ? findChild(item, spec.name) : item
        }
        verify(field !== null, "no field in " + spec.tag)
        verify(field.pwdValidator !== undefined, spec.tag + " is not a password field")
        return field
    }

    function focus(item) {
        // Clicked where a user aims: the left part, clear of any eye button.
        mouseClick(item, 8, item.height / 2)
        tryVerify(function () { return item.activeFocus }, 1000, "focus on the field")
    }

    function perform(step, item, text) {
        const ctrl = Qt.ControlModifier
        const argument = step[1] === 1 ? text.first : text.second
        switch (step[0]) {
        case "type": harness.typeText(argument); break
        case "key": keyClick(step[1]); break
        case "shift": keyClick(step[1], Qt.ShiftModifier); break
        case "selectAll": keyClick(Qt.Key_A, ctrl); break
        case "undo": keyClick(Qt.Key_Z, ctrl); break
        case "redo": keyClick(Qt.Key_Z, ctrl | Qt.ShiftModifier); break
        case "redoAlt": keyClick(Qt.Key_Y, ctrl); break
        case "cut": keyClick(Qt.Key_X, ctrl); break
        case "word": keyClick(Qt.Key_Backspace, ctrl); break
        case "paste":
            harness.setClipboardText(argument)
            keyClick(Qt.Key_V, ctrl)
            break
        case "menuPaste":
            harness.setClipboardText(argument)
            item.pasteAction.trigger()
            break
        case "popup":
            popup.open()
            tryVerify(function () { return popupField.activeFocus }, 1000, "pop-up has the focus")
            popup.close()
            tryVerify(function () { return !popup.visible }, 1000, "pop-up closed")
            break
        case "window":
            otherWindow.show()
            otherWindow.requestActivate()
            tryVerify(function () { return otherWindow.active }, 1000, "other window in front")
            testCase.Window.window.requestActivate()
            tryVerify(function () { return item.activeFocus }, 1000, "focus back with the window")
            otherWindow.hide()
            break
        case "away": focus(elsewhere); break
        case "back": focus(item); break
        case "drag": mouseDrag(item, 4, item.height / 2, item.width / 2, 0); break
        case "doubleClick": mouseDoubleClickSequence(item, 8, item.height / 2); break
        default: fail("unknown step " + step[0])
        }
    }

    function run(spec, sequence, text) {
        const field = openField(spec)
        const oracle = createTemporaryObject(oracleComponent, testCase, {x: 20, y: 555, z: 10})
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
            compare(held[i], expected[i], spec.tag + ", after " + JSON.stringify(sequence.steps[i]))
    }

    function test_editing_data() {
        const rows = []
        for (const spec of fields)
            for (const sequence of sequences.filter(function (s) { return !s.plainReturn || spec.plainReturn }))
                for (const text of texts)
                    rows.push({tag: spec.tag + ": " + sequence.tag + ", " + text.tag, spec: spec, sequence: sequence,
                               text: text})
        return rows
    }
    function test_editing(data) { run(data.spec, data.sequence, data.text) }

    // Every stand-in is the character then typed over the selection: a field that
    // told edits apart by its text would take the new character for the old one.
    function test_standInsEqualToTheTypedCharacter_data() {
        return fields.map(function (spec) { return {tag: spec.tag, spec: spec} })
    }
    function test_standInsEqualToTheTypedCharacter(data) {
        const steps = [["type", 1], ["selectAll"], ["type", 2], ["key", Qt.Key_Backspace], ["undo"], ["undo"],
                       ["redo"], ["type", 2], ["selectAll"], ["type", 2], ["undo"]]
        // Return checks the text without an edit while the selection stays.
        if (data.spec.plainReturn)
            steps.unshift(["type", 1], ["selectAll"], ["key", Qt.Key_Return], ["type", 2], ["undo"], ["undo"])
        for (let code = 32; code < 127; ++code) {
            const other = function (step) { return String.fromCharCode(32 + (code - 32 + step) % 95) }
            harness.fixStandIns(code)
            run(data.spec, {tag: "over all", steps: steps}, {first: other(1) + other(2), second: String.fromCharCode(code)})
            stack.clear(StackView.Immediate)
        }
    }
}
