import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "../../../unlock/tests/secretfields"

// The new-vault and WebDAV screens' password fields through the password-field
// table.
TestCase {
    id: test
    name: "SetupSecretFields"
    when: windowShown
    visible: true
    width: 800
    height: 600

    readonly property string screens: "qrc:/qml/components/setup/"

    Component {
        id: stackComponent
        StackView { width: 800; height: 600 }
    }
    Component { id: syncHandlerComponent; SyncHandler {} }

    property var stack: null

    SecretFieldBench {
        id: bench
        testCase: test
        driver: secretFieldDriver
    }

    readonly property var fields: [
        {tag: "new vault, password", file: "NewVaultPage.qml", name: "newPasswordField"},
        {tag: "new vault, confirmation", file: "NewVaultPage.qml", confirm: true, name: "confirmPasswordField"},
        {tag: "WebDAV password", file: "sync/WebdavSetupPage.qml", webdav: true, name: "passwordField"}
    ]

    function init() {
        bench.reset()
        testCore.clear()
        testCore.reply("master/estimate", {success: true, strength: {score: 2, suggestions: [], warning: "", cracktime: 0,
                                                                  cracktimedisplay: "", type: ""}})
    }

    function cleanup() { closeField() }

    function openField(target) {
        const properties = target.webdav ? {syncHandler: syncHandlerComponent.createObject(test)} : {}
        stack = stackComponent.createObject(test)
        stack.push(Qt.resolvedUrl(screens + target.file), properties)
        const page = stack.currentItem
        if (target.confirm) {
            // The confirmation is the second step, after a password.
            page.passwordField.forceActiveFocus()
            secretFieldDriver.typeText("first")
            const next = findChild(page, "continueButton")
            tryCompare(next, "enabled", true)
            mouseClick(next)
            compare(page.creator.pageNumber, 1)
        }
        const field = findChild(page, target.name)
        verify(field !== null, "no field in " + target.tag)
        verify(field.pwdValidator !== undefined, target.tag + " is not a password field")
        tryVerify(function () { return field.visible && field.enabled }, 2000, "field shown")
        return field
    }

    function closeField() {
        if (stack)
            stack.destroy()
        stack = null
    }

    function test_editing_data() { return bench.rows(fields) }
    function test_editing(data) { bench.run(openField(data.target), data.target.tag, data.sequence, data.text) }

    function test_standInsEqualToTheTypedCharacter_data() {
        return fields.map(function (target) { return {tag: target.tag, target: target} })
    }
    function test_standInsEqualToTheTypedCharacter(data) { bench.runStandIns(data.target, openField, closeField) }
}
