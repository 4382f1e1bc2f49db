import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2
import "../../../unlock/tests/secretfields"

// The password field of a picked backup archive through the password-field table.
TestCase {
    id: testCase
    name: "RestoreSecretField"
    when: windowShown
    visible: true
    width: 800
    height: 600

    property var pageComponent: Qt.createComponent("qrc:/qml/tools/restore/RestoreBackupPage.qml")
    property var page: null

    SecretFieldBench {
        id: bench
        testCase: testCase
        driver: secretFieldDriver
    }

    readonly property var fields: [{tag: "backup archive password", name: "passwordField"}]

    function init() {
        bench.reset()
        harness.reset()
        harness.setDialogAnswer("/home/user/archive.kelvrabackup")
        harness.reply("backup/get_backupinfo", {success: true, backup_temp_path: "/tmp/extracted", backup_info: [
            {vault_uuid: "primary", vault_name: "Primary", vault_items_count: 4, have_keyfile: 0}]})
    }

    function cleanup() { closeField() }

    function openField(target) {
        page = pageComponent.createObject(testCase, {width: 800, height: 600})
        verify(page !== null, pageComponent.errorString())
        mouseClick(findChild(page, "selectFileButton"))
        tryCompare(page, "reading", false)
        mouseClick(findChild(page, "restoreContinueButton"))
        tryVerify(function () { return findChild(page, "RestoreBackupFileValidatorPage") !== null })
        tryCompare(findChild(page, "restoreStack"), "busy", false)
        const field = findChild(findChild(page, "RestoreBackupFileValidatorPage"), target.name)
        verify(field !== null && field.pwdValidator !== undefined, target.tag + " is not a password field")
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
