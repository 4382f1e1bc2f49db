import QtQuick 2.9
import QtTest 1.2
import Kelvra 1.0

TestCase {
    name: "SecureField"
    when: windowShown
    width: 400
    height: 100

    // A password field wired as the shared control wires it, without the rule that
    // keeps the cursor at the end: the validator holds the secret and follows the
    // field's cursor and selection.
    Component {
        id: fieldComponent
        TextInput {
            id: input
            width: 300
            height: 30
            focus: true
            validator: PasswordValidator { id: guard; field: input }
            property alias guard: guard
        }
    }

    function makeField() {
        const field = createTemporaryObject(fieldComponent, this)
        field.forceActiveFocus()
        return field
    }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function test_typingKeepsTheSecretOutOfTheField() {
        const field = makeField()
        typeText("abc")
        compare(field.guard.getTextInString(), "abc")
        compare(field.text.length, 3)
        compare(field.guard.secureInput.length, 3)
    }

    function test_editsInTheMiddle() {
        const field = makeField()
        typeText("abcd")
        field.cursorPosition = 2
        keyClick("X")
        compare(field.guard.getTextInString(), "abXcd")
        field.cursorPosition = 1
        keyClick(Qt.Key_Delete)
        compare(field.guard.getTextInString(), "aXcd")
        field.cursorPosition = 3
        keyClick(Qt.Key_Backspace)
        compare(field.guard.getTextInString(), "aXd")
        field.cursorPosition = 0
        keyClick("S")
        compare(field.guard.getTextInString(), "SaXd")
        compare(field.text.length, 4)
    }

    function test_typingOverASelection() {
        const field = makeField()
        typeText("abcdef")
        field.select(1, 4)
        keyClick("Z")
        compare(field.guard.getTextInString(), "aZef")
        field.select(0, 2)
        keyClick(Qt.Key_Backspace)
        compare(field.guard.getTextInString(), "ef")
        field.selectAll()
        keyClick("q")
        compare(field.guard.getTextInString(), "q")
    }

    function test_shownFieldHoldsTheTypedText() {
        const field = makeField()
        field.guard.passwordVisible = true
        typeText("seen")
        compare(field.text, "seen")
        compare(field.guard.getTextInString(), "seen")
    }
}
