import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../secretfields"
import "../../../../qml/tests"

// The password fields of the settings, prompt and change-password screens, and
// the shared controls themselves, through the password-field table.
TestCase {
    id: testCase

    // The main stack's root and page stack, which the screens' tool buttons reach.
    StandInRootItem { id: gRootItem }
    readonly property StackView gPageStack: gRootItem.gPageStack
    name: "SecretFields"
    when: windowShown
    visible: true
    width: 800
    height: 600

    StackView {
        id: stack
        anchors.fill: parent
    }

    SecretFieldBench {
        id: bench
        testCase: testCase
        driver: secretFieldDriver
    }

    readonly property string root: "qrc:/qml/components/"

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

    function init() {
        tryVerify(function () { return !stack.busy }, 2000, "stack settled")
        stack.clear(StackView.Immediate)
        bench.reset()
        harness.reset()
    }

    function openField(target) {
        let field
        if (target.page) {
            const page = stack.push(root + target.page, target.properties || {}, StackView.Immediate)
            verify(page !== null, "page " + target.page)
            tryVerify(function () { return !page.freshActivation }, 2000, "page shown")
            field = findChild(page, target.name)
        } else {
            const component = Qt.createComponent(target.control)
            verify(component.status === Component.Ready, component.errorString())
            const item = createTemporaryObject(component, testCase, {width: 300})
            field = target.name ? findChild(item, target.name) : item
        }
        verify(field !== null, "no field in " + target.tag)
        verify(field.pwdValidator !== undefined, target.tag + " is not a password field")
        return field
    }

    function test_editing_data() { return bench.rows(fields) }
    function test_editing(data) { bench.run(openField(data.target), data.target.tag, data.sequence, data.text) }

    function test_standInsEqualToTheTypedCharacter_data() {
        return fields.map(function (target) { return {tag: target.tag, target: target} })
    }
    function test_standInsEqualToTheTypedCharacter(data) {
        bench.runStandIns(data.target, openField, function () { stack.clear(StackView.Immediate) })
    }

    // Hidden again after being shown, the field's own text holds stand-ins, not
    // the password, and editing goes on from the whole password.
    function test_hidingTakesThePasswordOutOfTheFieldText() {
        const field = openField(fields[0])
        bench.focus(field)
        secretFieldDriver.fixStandIns("#".charCodeAt(0))
        secretFieldDriver.typeText("abc")
        mouseClick(field.eyeButton)
        compare(field.text, "abc")
        field.forceActiveFocus()
        secretFieldDriver.typeText("d")
        mouseClick(field.eyeButton)
        compare(field.echoMode, TextInput.Password)
        compare(field.text, "####")
        field.forceActiveFocus()
        keyClick(Qt.Key_Backspace)
        secretFieldDriver.typeText("\u20ac")
        compare(field.pwdValidator.getTextInString(), "abc\u20ac")
        compare(field.text, "####")
        secretFieldDriver.freeStandIns()
    }
}
