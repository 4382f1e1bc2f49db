import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0

TestCase {
    id: testCase
    name: "ItemAndSettingsPages"
    when: windowShown
    width: 360
    height: 400
    visible: true

    function init() { testProbe.reset() }

    Component { id: detailComponent; Item { width: 360; height: 400 } }

    function createPage(url, parentItem) {
        var component = Qt.createComponent(url)
        verify(component.status === Component.Ready, component.errorString())
        var object = component.createObject(parentItem, { width: 360, height: 400 })
        verify(object !== null)
        return object
    }

    function test_detailShowsTheChosenItem() {
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop",' +
            '"note":"enc:remember","fields":[{"type":"username","value":"enc:bob","item_field_uid":1},' +
            '{"type":"password","value":"enc:pw","item_field_uid":2}]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[[{"title":"Work"}]]}')
        cHelperDetailModel.handleItemSelected({ uuid: "i1", vault_uuid: "v1" }, "c1")
        var holder = detailComponent.createObject(testCase)
        var detail = createPage("qrc:/qml/helper/HelperDetailPage.qml", holder)
        compare(findChild(detail, "detailTitle").text, "Shop")
        compare(findChild(detail, "detailTags").text, "Work")
        compare(findChild(detail, "detailNote").text, "remember")
        tryVerify(function() { return findChild(detail, "copy_2") !== null })
        holder.destroy()
    }

    SignalSpy { id: copiedSpy; target: cHelperDetailModel; signalName: "contentCopiedToClipboard" }

    // Plain values read in clear, a sensitive one only when asked; each row copies its own value,
    // and the page's favourite, open, dock and Ctrl+C reach the model.
    function test_detailValuesAndActions() {
        var item = { uuid: "i2", vault_uuid: "v1", title: "Mail", favorite: 0, fields: [
            { type: "username", value: testProbe.protect("bob"), item_field_uid: 1, sensitive: 0 },
            { type: "password", value: testProbe.protect("s3cret"), item_field_uid: 2, sensitive: 1 },
            { type: "text", value: testProbe.protect("first"), item_field_uid: 3, sensitive: 0 },
            { type: "text", value: testProbe.protect("second"), item_field_uid: 4, sensitive: 0 },
            { type: "url", value: testProbe.protect("https://mail.example.org"), item_field_uid: 5, sensitive: 0 }] }
        testProbe.reply("get_item", JSON.stringify({ success: true, item: item }))
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        testProbe.reply("add_recent", '{"success":true}')
        cHelperDetailModel.handleItemSelected({ uuid: "i2", vault_uuid: "v1" }, "c1")
        var holder = detailComponent.createObject(testCase)
        var detail = createPage("qrc:/qml/helper/HelperDetailPage.qml", holder)
        tryVerify(function() { return findChild(detail, "value_4") !== null })
        compare(findChild(detail, "value_1").text, "bob")
        compare(findChild(detail, "value_4").text, "second")
        compare(findChild(detail, "value_2").text, "\u2022\u2022\u2022\u2022\u2022\u2022")
        verify(!findChild(detail, "reveal_1").visible)
        mouseClick(findChild(detail, "reveal_2"))
        compare(findChild(detail, "value_2").text, "s3cret")

        testProbe.clearClipboard()
        copiedSpy.clear()
        mouseClick(findChild(detail, "copy_4"))
        tryVerify(function() { return testProbe.clipboardText() === "second" }, 2000, "the row's own field is copied")
        compare(copiedSpy.count, 1)
        verify(findChild(detail, "copiedNotice").visible)
        mouseClick(findChild(detail, "copy_3"))
        tryVerify(function() { return testProbe.clipboardText() === "first" })
        compare(testProbe.commands("add_recent").length, 1, "the item is reported as used once")

        detail.forceActiveFocus()
        keyClick(Qt.Key_C, Qt.ControlModifier)
        tryVerify(function() { return testProbe.clipboardText() === "s3cret" })
        compare(copiedSpy.count, 3)

        testProbe.reply("update_fav", '{"success":false}')
        mouseClick(findChild(detail, "favButton"))
        verify(findChild(detail, "detailError").visible)
        testProbe.reply("update_fav", '{"success":true}')
        mouseClick(findChild(detail, "favButton"))
        compare(testProbe.commands("update_fav").length, 2)
        verify(testProbe.commands("update_fav")[1].indexOf('"favorite":true') > 0)
        verify(!findChild(detail, "detailError").visible)

        var sticked = testProbe.sticked
        mouseClick(findChild(detail, "dockButton"))
        compare(testProbe.sticked, !sticked)
        testProbe.sticked = sticked

        var hides = testProbe.hides
        mouseClick(findChild(detail, "launchButton"))
        compare(testProbe.hides, hides + 1)
        holder.destroy()
    }

    function test_editorSaveFailureShowsAndKeepsThePage() {
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i1","vault_uuid":"v1","title":"Shop","fields":[]}}')
        cHelperEditModel.showEditPageWithUUID("i1", "v1")
        var holder = detailComponent.createObject(testCase)
        var edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        var backs = 0
        edit.back.connect(function() { backs += 1 })
        compare(findChild(edit, "editTitle").text, "Shop")
        testProbe.reply("update", '{"success":false}')
        mouseClick(findChild(edit, "editSaveButton"))
        tryCompare(findChild(edit, "editError"), "visible", true)
        compare(backs, 0)
        testProbe.reply("update", '{"success":true}')
        mouseClick(findChild(edit, "editSaveButton"))
        compare(backs, 1)
        holder.destroy()
    }

    SecureText { id: reader }

    // The editor's fields show their values and take edits, copy with a notice, suggest tags,
    // and keep a stored item in its vault.
    function test_editorEditsFieldsCopiesAndSuggestsTags() {
        var item = { uuid: "i3", vault_uuid: "v1", title: "Bank", fields: [
            { type: "username", label: "User", value: testProbe.protect("bob"), item_field_uid: 1, sensitive: 0 },
            { type: "password", label: "Password", value: testProbe.protect("pw9"), item_field_uid: 2, sensitive: 1 }] }
        testProbe.reply("get_item", JSON.stringify({ success: true, item: item }))
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        cHelperEditModel.showEditPageWithUUID("i3", "v1")
        var holder = detailComponent.createObject(testCase)
        var edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        tryVerify(function() { return findChild(edit, "editValue_2") !== null })
        var user = findChild(edit, "editValue_1")
        var password = findChild(edit, "editValue_2")
        compare(user.text, "bob")
        compare(password.text, "pw9")
        compare(password.echoMode, TextInput.Password)
        mouseClick(findChild(edit, "editReveal_2"))
        compare(password.echoMode, TextInput.Normal)

        user.text = "dave"
        user.textEdited()
        reader.data = cHelperEditModel.fieldsModel.get(0).value
        compare(reader.text, "dave")
        reader.setText("")

        testProbe.clearClipboard()
        mouseClick(findChild(edit, "editCopy_1"))
        tryVerify(function() { return testProbe.clipboardText() === "dave" })
        verify(findChild(edit, "editCopiedNotice").visible)

        var picker = findChild(edit, "editVaultPicker")
        verify(picker.visible)
        verify(!picker.enabled, "a stored item keeps its vault")

        testProbe.reply("get_matching_tags", '{"success":true,"folders":[{"path":"Bills"},{"path":"Banking"}]}')
        var tag = findChild(edit, "editTag")
        tag.forceActiveFocus()
        keyClick(Qt.Key_B)
        var asked = testProbe.commands("get_matching_tags")
        verify(asked.length > 0)
        verify(asked[asked.length - 1].indexOf('"search_text":"b"') > 0, asked[asked.length - 1])
        var popup = findChild(edit, "editTagSuggestions")
        tryCompare(popup, "opened", true)
        tryCompare(popup.list, "count", 2)
        // The list lays out its rows while the pop-up grows.
        tryVerify(function() { return popup.list.itemAtIndex(1) !== null })
        mouseClick(popup.list.itemAtIndex(1))
        compare(tag.text, "Banking")
        holder.destroy()
    }

    // The note reaches the editor as protected text: it is shown opened, typed into, and
    // sent back protected, for a stored item and for a new one.
    function test_editorNoteIsShownAndSavedAsProtectedText() {
        var item = { uuid: "i5", vault_uuid: "v1", title: "Wifi", note: testProbe.protect("gate 4"), fields: [] }
        testProbe.reply("get_item", JSON.stringify({ success: true, item: item }))
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        cHelperEditModel.showEditPageWithUUID("i5", "v1")
        var holder = detailComponent.createObject(testCase)
        var edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        var note = findChild(edit, "editNote")
        compare(note.text, "gate 4")
        note.forceActiveFocus()
        note.cursorPosition = note.length
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_B)
        var before = testProbe.commands("update").length
        testProbe.reply("update", '{"success":true}')
        mouseClick(findChild(edit, "editSaveButton"))
        var sent = testProbe.commands("update").slice(before)
        compare(sent.length, 1)
        reader.data = JSON.parse(sent[0]).data.item.note
        compare(reader.text, "gate 4 b")
        reader.setText("")
        holder.destroy()

        testProbe.reply("create_item", '{"success":true,"item":{"uuid":"n2","vault_uuid":"primary",' +
            '"template":"note.default","category":"note","title":"","note":"","fields":[]}}')
        cHelperEditModel.showEditPageWithTemplate("note.default", "primary")
        holder = detailComponent.createObject(testCase)
        edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        note = findChild(edit, "editNote")
        compare(note.text, "")
        note.forceActiveFocus()
        keyClick(Qt.Key_Q)
        var added = testProbe.commands("add").length
        testProbe.reply("add", '{"success":true}')
        mouseClick(findChild(edit, "editSaveButton"))
        var adds = testProbe.commands("add").slice(added)
        compare(adds.length, 1)
        reader.data = JSON.parse(adds[0]).data.item.note
        compare(reader.text, "q")
        reader.setText("")
        holder.destroy()
    }

    // The item's stored tags are shown and can be removed; a typed tag is sent once
    // however often a refused Save is pressed again.
    function test_editorShowsRemovesAndAddsTags() {
        testProbe.reply("get_item", '{"success":true,"item":{"uuid":"i4","vault_uuid":"v1","title":"Gym","fields":[]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[[{"title":"Work","uuid":"f1"}],' +
            '[{"title":"Home","uuid":"f2"},{"title":"Kids","uuid":"f3"}]]}')
        cHelperEditModel.showEditPageWithUUID("i4", "v1")
        var holder = detailComponent.createObject(testCase)
        var edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        tryVerify(function() { return findChild(edit, "editTagName_1") !== null })
        compare(findChild(edit, "editTagName_0").text, "Work")
        compare(findChild(edit, "editTagName_1").text, "Home:Kids")
        verify(findChild(edit, "editTagName_0").visible)
        verify(!findChild(edit, "editTagName_2").visible, "the row for typing is no tag")

        mouseClick(findChild(edit, "editTagRemove_0"))
        tryCompare(findChild(edit, "editTagName_0"), "text", "Home:Kids")
        var tag = findChild(edit, "editTag")
        tag.text = "Sport"
        var before = testProbe.commands("update").length
        testProbe.reply("update", '{"success":false}')
        mouseClick(findChild(edit, "editSaveButton"))
        tryCompare(findChild(edit, "editError"), "visible", true)
        tryCompare(findChild(edit, "editTagName_1"), "text", "Sport")
        testProbe.reply("update", '{"success":true}')
        mouseClick(findChild(edit, "editSaveButton"))
        var sent = testProbe.commands("update").slice(before)
        compare(sent.length, 2)
        compare(JSON.parse(sent[0]).data.tags, [["Home", "Kids"], ["Sport"]])
        compare(JSON.parse(sent[1]).data.tags, [["Home", "Kids"], ["Sport"]])
        holder.destroy()
    }

    // A new item is stored in the vault picked on the page, not in the one it was prepared for.
    function test_newItemGoesToThePickedVault() {
        testProbe.setVaults([{ vault_uuid: "primary", vault_name: "Primary" },
                             { vault_uuid: "v9", vault_name: "Team" }])
        testProbe.reply("create_item", '{"success":true,"item":{"uuid":"n1","vault_uuid":"primary",' +
            '"template":"login.default","category":"login","title":"","fields":[]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        cHelperEditModel.showEditPageWithTemplate("login.default", "primary")
        var added = testProbe.commands("add").length
        var updated = testProbe.commands("update").length
        var holder = detailComponent.createObject(testCase)
        var edit = createPage("qrc:/qml/helper/HelperEditPage.qml", holder)
        var picker = findChild(edit, "editVaultPicker")
        verify(picker.enabled)
        compare(picker.currentText, "Primary")
        picker.forceActiveFocus()
        keyClick(Qt.Key_Down)
        compare(picker.currentText, "Team")
        findChild(edit, "editTitle").text = "Club"
        testProbe.reply("add", '{"success":true}')
        mouseClick(findChild(edit, "editSaveButton"))
        var sent = testProbe.commands("add").slice(added)
        compare(sent.length, 1)
        var command = JSON.parse(sent[0])
        compare(command.vault_uuid, "v9")
        compare(command.data.item.title, "Club")
        compare(testProbe.commands("update").length, updated)
        holder.destroy()
    }

    // The warning picture of these pages comes from the program's resources.
    function test_warningPagesShowTheirPicture_data() {
        return [ { tag: "add url", url: "qrc:/qml/helper/AddUrlHelper.qml", image: "addUrlImage" },
                 { tag: "confirm update", url: "qrc:/qml/helper/ConfirmUpdateHelper.qml", image: "confirmUpdateImage" } ]
    }
    function test_warningPagesShowTheirPicture(data) {
        var holder = detailComponent.createObject(testCase)
        var shown = createPage(data.url, holder)
        var picture = findChild(shown, data.image)
        tryCompare(picture, "status", Image.Ready)
        verify(picture.implicitWidth > 0)
        holder.destroy()
    }

    function test_browserListRemovesAPairedBrowser() {
        testProbe.reply("get_authorized_browsers",
            '{"success":true,"paired":[{"username":"id1","info":{"name":"firefox","path":"/usr/bin/firefox"}}]}')
        testProbe.reply("get_rejected_browsers",
            '{"success":true,"rejected":[{"status":-3,"info":{"name":"x","path":"/tmp/x"}},' +
            '{"status":-2,"info":{"name":"y","path":"/tmp/y"}}]}')
        gBrowserModel.refreshModel()
        var holder = detailComponent.createObject(testCase)
        var list = createPage("qrc:/qml/components/browser/BrowserList.qml", holder)
        tryVerify(function() { return findChild(list, "browserStatus2") !== null })
        compare(findChild(list, "browserStatus0").text, "Authorized")
        compare(findChild(list, "browserStatus1").text, "Blocked")
        compare(findChild(list, "browserStatus2").text, "2 failed attempts")
        testProbe.reply("delete_paired_browser", '{"success":true}')
        testProbe.reply("delete_failed_browser", '{"success":true}')
        testProbe.reply("get_authorized_browsers", '{"success":true,"paired":[]}')
        mouseClick(findChild(list, "removeBrowser0"))
        compare(testProbe.commands("delete_paired_browser").length, 1)
        verify(testProbe.commands("delete_paired_browser")[0].indexOf('"username":"id1"') > 0)
        tryCompare(findChild(list, "browserList"), "count", 2)
        holder.destroy()
    }
}
