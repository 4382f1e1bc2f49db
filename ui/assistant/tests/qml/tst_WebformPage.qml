import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0

// The item editor's login web-form page over the item page model and the scripted core.
TestCase {
    id: testCase
    name: "LoginWebformPage"
    when: windowShown
    width: 480
    height: 600
    visible: true

    function init() { testProbe.reset() }

    Component { id: holderComponent; Item { width: 480; height: 600 } }
    SignalSpy { id: doneSpy; signalName: "done" }
    SecureText { id: revealer }

    // Opens the page as the editor does: hidden first, then shown, over an item with
    // one web field and a saved form of three inputs.
    function openPage(uuid) {
        var item = { uuid: uuid, vault_uuid: "v1", title: "Shop", fields: [
            { type: "username", label: "User", value: testProbe.protect("bob"), item_field_uid: 1, orde: 1 },
            { type: "text", label: "Code", value: testProbe.protect("77"), item_field_uid: 4001, orde: 2 }] }
        testProbe.reply("get_item", JSON.stringify({ success: true, item: item }))
        var inputs = ["A", "B", "C"].map(function(caption) {
            return { kelvraType: "text", htmlLabel: caption, item_field_uid: 1 }
        })
        testProbe.reply("get_webform", JSON.stringify({ success: true, webform: [{ fields: inputs }] }))
        gDetailModel.handleItemSelected({ uuid: uuid, vault_uuid: "v1" })
        verify(gDetailModel.webformExists)
        var holder = holderComponent.createObject(testCase)
        var component = Qt.createComponent("qrc:/qml/items/LoginWebformPage.qml")
        verify(component.status === Component.Ready, component.errorString())
        var page = component.createObject(holder, { width: 480, height: 600, visible: false })
        verify(page !== null)
        page.visible = true
        doneSpy.target = page
        doneSpy.clear()
        tryVerify(function() { return findChild(page, "removeFormInput_C") !== null })
        // Clicks land where the rows are only once the page is laid out.
        tryVerify(function() {
            return findChild(page, "removeFormInput_C").mapToItem(null, 0, 0).y
                   > findChild(page, "removeFormInput_B").mapToItem(null, 0, 0).y
        })
        verify(findChild(page, "webFieldEdit_Code") !== null)
        return page
    }

    function sentCaptions(command) {
        return JSON.parse(command).data.form_data[0].fields.map(function(input) { return input.htmlLabel })
    }

    function test_refusedSaveShowsWhyAndKeepsThePage_data() {
        return [ { tag: "web form refused", fields: true, form: false, text: "The web form could not be saved." },
                 { tag: "web fields refused", fields: false, form: true, text: "The web fields could not be saved." } ]
    }
    function test_refusedSaveShowsWhyAndKeepsThePage(data) {
        var page = openPage("w-" + data.tag)
        var error = findChild(page, "webformError")
        verify(!error.visible)
        mouseClick(findChild(page, "removeFormInput_B"))
        tryVerify(function() { return findChild(page, "removeFormInput_B") === null })
        var formSaves = testProbe.commands("update_webform").length
        var fieldSaves = testProbe.commands("update_fields_only").length

        testProbe.reply("update_fields_only", JSON.stringify({ success: data.fields }))
        testProbe.reply("update_webform", JSON.stringify({ success: data.form }))
        mouseClick(findChild(page, "webformSaveButton"))
        tryCompare(error, "visible", true)
        compare(error.text, data.text)
        compare(doneSpy.count, 0)

        // The second press sends the same inputs and, stored, leaves the page.
        testProbe.reply("update_fields_only", '{"success":true}')
        testProbe.reply("update_webform", '{"success":true}')
        mouseClick(findChild(page, "webformSaveButton"))
        compare(doneSpy.count, 1)
        var sent = testProbe.commands("update_webform").slice(formSaves)
        compare(sent.length, 2)
        compare(sentCaptions(sent[0]), ["A", "C"])
        compare(sentCaptions(sent[1]), ["A", "C"])
        compare(testProbe.commands("update_fields_only").length - fieldSaves, 2)
        page.parent.destroy()
    }

    function test_refusedDeleteShowsWhyAndKeepsTheForm() {
        var page = openPage("w-delete")
        var deletes = testProbe.commands("update_webform").length
        testProbe.reply("update_webform", '{"success":false}')
        mouseClick(findChild(page, "deleteWebformButton"))
        var error = findChild(page, "webformError")
        tryCompare(error, "visible", true)
        compare(error.text, "The web form could not be deleted.")
        compare(doneSpy.count, 0)
        verify(findChild(page, "removeFormInput_B") !== null)

        testProbe.reply("update_webform", '{"success":true}')
        testProbe.reply("get_webform", '{"success":true,"webform":[]}')
        mouseClick(findChild(page, "deleteWebformButton"))
        compare(doneSpy.count, 1)
        compare(JSON.parse(testProbe.commands("update_webform")[deletes + 1]).data.form_data, [])
        page.parent.destroy()
    }

    // A refused delete keeps what the page shows and what was typed: the next Save
    // sends exactly that, whether or not the core could still be read.
    function test_refusedDeleteKeepsTheEdits_data() {
        return [ { tag: "core readable", readable: true },
                 { tag: "vault locked", readable: false } ]
    }
    function test_refusedDeleteKeepsTheEdits(data) {
        var page = openPage("w-keep-" + data.tag)
        mouseClick(findChild(page, "removeFormInput_B"))
        tryVerify(function() { return findChild(page, "removeFormInput_B") === null })
        var edit = findChild(page, "webFieldEdit_Code")
        mouseClick(edit)
        keyClick(Qt.Key_End)
        keyClick(Qt.Key_9)
        keyClick(Qt.Key_9)
        compare(edit.text, "7799")

        if (!data.readable) {
            testProbe.reply("get_webform", '{"success":false}')
            testProbe.reply("get_item", '{"success":false}')
        }
        testProbe.reply("update_webform", '{"success":false}')
        mouseClick(findChild(page, "deleteWebformButton"))
        var error = findChild(page, "webformError")
        tryCompare(error, "visible", true)
        compare(error.text, "The web form could not be deleted.")
        compare(doneSpy.count, 0)
        verify(gDetailModel.webformExists)
        verify(findChild(page, "deleteWebformButton").enabled)

        // A later Remove takes the row the page shows at that place.
        mouseClick(findChild(page, "removeFormInput_C"))
        tryVerify(function() { return findChild(page, "removeFormInput_C") === null })
        verify(findChild(page, "removeFormInput_A") !== null)

        var formSaves = testProbe.commands("update_webform").length
        var fieldSaves = testProbe.commands("update_fields_only").length
        testProbe.reply("update_webform", '{"success":true}')
        testProbe.reply("update_fields_only", '{"success":true}')
        mouseClick(findChild(page, "webformSaveButton"))
        compare(doneSpy.count, 1)
        var sentForms = testProbe.commands("update_webform").slice(formSaves)
        compare(sentForms.length, 1)
        compare(sentCaptions(sentForms[0]), ["A"])
        var sentFields = testProbe.commands("update_fields_only").slice(fieldSaves)
        compare(sentFields.length, 1)
        var code = JSON.parse(sentFields[0]).data.item.fields.filter(function(f) { return f.item_field_uid === 4001 })
        compare(code.length, 1)
        revealer.data = code[0].value
        compare(revealer.text, "7799")
        revealer.setText("")
        page.parent.destroy()
    }
}
