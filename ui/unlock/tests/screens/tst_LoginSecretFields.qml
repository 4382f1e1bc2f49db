import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../secretfields"

// The unlock screens' master password and PIN fields through the password-field
// table.
TestCase {
    id: testCase
    name: "LoginSecretFields"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var pageComponent: Qt.createComponent("qrc:/qml/components/login/LoginPage.qml")
    property var page: null

    SecretFieldBench {
        id: bench
        testCase: testCase
        driver: secretFieldDriver
    }

    readonly property var fields: [
        {tag: "unlock, master password", screen: "masterPasswordScreen", name: "passwordField"},
        {tag: "unlock, PIN", screen: "pinScreen", pin: true, name: "pinField"}
    ]

    function init() {
        bench.reset()
        harness.reset()
    }

    function cleanup() { closeField() }

    function openField(target) {
        if (target.pin)
            harness.enablePin()
        harness.lock()
        page = pageComponent.createObject(testCase, {width: 800, height: 600})
        verify(page !== null, pageComponent.errorString())
        tryCompare(page.authenticatorLoader, "status", Loader.Ready)
        const screen = page.authenticatorLoader.item
        compare(screen.objectName, target.screen)
        const field = screen[target.name]
        verify(field.pwdValidator !== undefined, target.tag + " is not a password field")
        return field
    }

    function closeField() {
        if (page)
            page.destroy()
        page = null
    }

    function test_editing_data() { return bench.rows(fields) }
    function test_editing(data) { bench.run(openField(data.target), data.target.tag, data.sequence, data.text) }

    function test_standInsEqualToTheTypedCharacter_data() {
        return fields.map(function (target) { return {tag: target.tag, target: target} })
    }
    function test_standInsEqualToTheTypedCharacter(data) { bench.runStandIns(data.target, openField, closeField) }
}
