import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2

TestCase {
    id: testCase
    name: "SavePages"
    when: windowShown
    width: 360
    height: 400
    visible: true

    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/qml/helper/Helper.qml"
    }

    readonly property string saveRequest: '{"item":{"uuid":"s1","vault_uuid":"primary","template":"login.default","category":"login","title":"Example","fields":[' +
        '{"label":"User","value":"enc:bob","type":"username","item_field_uid":1},' +
        '{"label":"Password","value":"enc:pw1","type":"password","item_field_uid":2}]},' +
        '"payload":{"url":"https://shop.example.org/signin","secure_data":{"username":"bob","password":"pw1"}}}'

    function init() { testProbe.reset() }
    function page() { return loader.item.currentPage() }

    function test_statesPickTheirPages_data() {
        return [
            { tag: "add", name: "save_item", data: saveRequest, page: "addPage" },
            { tag: "update", name: "save_update_item",
              data: '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"}],"item":{"fields":[]}}',
              page: "updatePage" },
            { tag: "change password", name: "show_change_password", data: '{"url":"https://a.example.org"}',
              page: "changePwdPage" },
            { tag: "add url", name: "ask_save_url", data: '{"payload":{"url":"https://a.example.org"}}',
              page: "addUrlPage" },
            { tag: "update password", name: "update_password",
              data: '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"}],"secure_data":{}}',
              page: "updatePwdPage" },
            { tag: "old extension", name: "old_extension_warning", data: "{}", page: "warningPage" }
        ]
    }
    function test_statesPickTheirPages(data) {
        testProbe.deliver(data.name, data.data, "c1")
        tryCompare(page(), "objectName", data.page)
    }

    // A refused save keeps the page and shows why; a stored one closes the window.
    function test_saveShowsTheCoresRefusal() {
        var before = testProbe.commands("add").length
        testProbe.deliver("save_item", saveRequest, "c1")
        tryCompare(page(), "objectName", "addPage")
        var title = findChild(page(), "value_-1")
        compare(title.text, "Example")
        title.text = "S"
        title.textEdited()
        testProbe.reply("add", '{"success":false}')
        mouseClick(findChild(page(), "saveButton"))
        tryCompare(findChild(page(), "saveError"), "visible", true)
        compare(testProbe.hides, 0)
        testProbe.reply("add", '{"success":true}')
        mouseClick(findChild(page(), "saveButton"))
        compare(testProbe.hides, 1)
        var added = testProbe.commands("add")
        compare(added.length, before + 2)
        verify(added[before + 1].indexOf('"title":"S"') > 0)
    }

    // The captured values are shown, the password masked until asked for.
    function test_capturedValuesAreShown() {
        var request = { item: { title: "Shop", fields: [
            { label: "User", value: testProbe.protect("carol"), type: "username", item_field_uid: 1 },
            { label: "Password", value: testProbe.protect("pa55"), type: "password", item_field_uid: 2 }] },
            payload: { url: "https://shop.example.org/signin" } }
        testProbe.deliver("save_item", JSON.stringify(request), "c1")
        tryCompare(page(), "objectName", "addPage")
        var user = findChild(page(), "value_1")
        var password = findChild(page(), "value_2")
        tryCompare(user, "text", "carol")
        compare(password.text, "pa55")
        compare(password.echoMode, TextInput.Password)
        verify(!findChild(page(), "reveal_1").visible)
        mouseClick(findChild(page(), "reveal_2"))
        compare(password.echoMode, TextInput.Normal)
    }

    function test_updateWithAnEmptyPasswordShowsWhyNothingChanged() {
        testProbe.deliver("save_update_item",
            '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"},{"title":"B","uuid":"u2","vault_uuid":"v1"}],' +
            '"item":{"fields":[]},"payload":{"secure_data":{"username":"bob","password":""}}}', "c1")
        tryCompare(page(), "objectName", "updatePage")
        compare(findChild(page(), "updateHeader").text,
                "We have found 2 existing items with matching credentials. Do you wish to update any?")
        mouseClick(findChild(page(), "updateButton"))
        tryCompare(findChild(page(), "updateError"), "visible", true)
        compare(testProbe.sent().length, 0)
    }

    function test_updatePasswordAnswersItsBrowser() {
        testProbe.deliver("update_password",
            '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"}],' +
            '"secure_data":{"item_uuid":"u1","vault_uuid":"v1","password":"old","newPassword":"new"}}', "c4")
        tryCompare(page(), "objectName", "updatePwdPage")
        mouseClick(findChild(page(), "updateButton"))
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "update_item_selected")
        compare(sent[0].client, "c4")
        compare(testProbe.hides, 1)
    }

    // Enter on the page confirms, without a click first.
    function test_updatePasswordConfirmsWithEnter_data() {
        return [ { tag: "return", key: Qt.Key_Return }, { tag: "enter", key: Qt.Key_Enter } ]
    }
    function test_updatePasswordConfirmsWithEnter(data) {
        testProbe.deliver("update_password",
            '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"}],' +
            '"secure_data":{"item_uuid":"u1","vault_uuid":"v1","password":"old","newPassword":"new"}}', "c5")
        tryCompare(page(), "objectName", "updatePwdPage")
        tryCompare(page(), "activeFocus", true)
        keyClick(data.key)
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "update_item_selected")
        compare(sent[0].client, "c5")
    }

    function test_addUrlButtons() {
        testProbe.deliver("ask_save_url",
            '{"selectedItem":{"title":"Shop"},"payload":{"url":"https://www.example.org/a"},"autofillNewTabAvailable":true}',
            "c2")
        tryCompare(page(), "objectName", "addUrlPage")
        verify(findChild(page(), "addUrlText").text.indexOf("example.org page with the Shop item") > 0)
        verify(findChild(page(), "newTabButton").visible)
        mouseClick(findChild(page(), "autofillOnlyButton"))
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "autofill_only")
        compare(sent[0].client, "c2")
    }

    // A double click on a login opens the generator; its Fill puts the password
    // in the page's field and answers the browser with it and the chosen login.
    function test_changePasswordGeneratesAndAnswersWithTheLogin() {
        testProbe.listRows([{ uuid: "u1", vault_uuid: "primary", title: "Shop" },
                            { uuid: "u2", vault_uuid: "primary", title: "Shop (2)" }])
        testProbe.reply("get_recipe", '{"success":true,"recipe":{"diceware":false,"length":20}}')
        testProbe.reply("generate", '{"success":true,"generated":{"password":"' + testProbe.protect("N3w-Pass!") +
                        '","length":9,"strength":{"score":4}}}')
        testProbe.deliver("show_change_password", '{"url":"https://shop.example.org/account"}', "c9")
        compare(page().objectName, "changePwdPage")
        verify(findChild(page(), "changeHeader").text.indexOf("2 items found for ") === 0)
        var row = findChild(page(), "changeRow0")
        verify(row !== null)
        mouseDoubleClickSequence(row)
        var generator = page().generatorPopup
        verify(generator !== null)
        tryCompare(generator, "opened", true)
        compare(generator.launchType, 2)
        // The page's own site, not whatever the list showed last.
        compare(generator.domain, "example.org")
        // Under the generator, the page's own field keeps the password hidden.
        compare(findChild(page(), "newPassword").echoMode, TextInput.Password)
        verify(findChild(page(), "revealNewPassword").visible)
        mouseClick(findChild(generator.contentItem, "resultActionButton"))
        compare(findChild(page(), "newPassword").text, "N3w-Pass!")
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "generated_password_result")
        compare(sent[0].client, "c9")
        var data = JSON.parse(sent[0].data)
        compare(data.generated_password, "N3w-Pass!")
        compare(data.selectedItem.uuid, row.text === "Shop" ? "u1" : "u2")
        compare(testProbe.hides, 1)
    }

    // No login of the site: the page says so under its picture.
    function test_changePasswordEmptyStateShowsItsIcon() {
        cHelperUiContext.windowVisibleChanged(false)
        testProbe.listRows([])
        testProbe.deliver("show_change_password", '{"url":"https://nothing.example.org/account"}', "c9")
        compare(page().objectName, "changePwdPage")
        compare(findChild(page(), "changeEmpty").text, "No Login Item Found.")
        var icon = findChild(page(), "changeEmptyIcon")
        verify(icon !== null)
        verify(icon.visible)
        compare(icon.iconName, "toolbar/search")
        tryCompare(icon, "status", Image.Ready)
    }

    // A login's own page opens over the change-password page; its site opens for this page's browser.
    function test_changePasswordRowShowsTheLoginsPage() {
        cHelperUiContext.windowVisibleChanged(false)
        testProbe.listRows([{ uuid: "u1", vault_uuid: "primary", title: "Shop" }])
        testProbe.reply("get_item", JSON.stringify({ success: true, item: { uuid: "u1", vault_uuid: "primary",
            title: "Shop", fields: [{ type: "url", value: testProbe.protect("https://shop.example.org"),
                                      item_field_uid: 5, sensitive: 0 }] } }))
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[]}')
        testProbe.deliver("show_change_password", '{"url":"https://shop.example.org/account"}', "c9")
        compare(page().objectName, "changePwdPage")
        mouseClick(findChild(page(), "changeDetailButton0"))
        tryCompare(page(), "objectName", "detailPage")
        compare(findChild(page(), "detailTitle").text, "Shop")
        mouseClick(findChild(page(), "launchButton"))
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "autofill_login")
        compare(sent[0].client, "c9")
        compare(JSON.parse(sent[0].data).selectedItem.uuid, "u1")
        mouseClick(findChild(page(), "backButton"))
        compare(page().objectName, "changePwdPage")
    }

    // A failed update comes back over the page as it was: its matches and the notice.
    function test_failedUpdateKeepsThePagesMatches() {
        testProbe.deliver("save_update_item",
            '{"match_items":[{"title":"A","uuid":"u1","vault_uuid":"v1"},{"title":"B","uuid":"u2","vault_uuid":"v1"}],' +
            '"item":{"fields":[]},"payload":{"secure_data":{"username":"bob","password":"pw2"}}}', "c1")
        tryCompare(page(), "objectName", "updatePage")
        mouseClick(findChild(page(), "updateButton"))
        compare(testProbe.sent().length, 1)
        compare(testProbe.hides, 1)
        // The window hid; the channel then says the item was not stored.
        cHelperUiContext.windowVisibleChanged(false)
        testProbe.deliver("save_update_failed", '{"item_uuid":"u1","vault_uuid":"v1"}', "c1")
        compare(page().objectName, "updatePage")
        verify(findChild(loader.item, "failureNotice").visible)
        compare(findChild(page(), "updateHeader").text,
                "We have found 2 existing items with matching credentials. Do you wish to update any?")
        compare(findChild(page(), "matchingItems").count, 2)
        cHelperUiContext.windowVisibleChanged(false)
    }

    function choose(comboBox, index) {
        mouseClick(comboBox)
        tryCompare(comboBox.popup, "opened", true)
        tryVerify(function () { return comboBox.popup.contentItem.itemAtIndex(index) !== null })
        mouseClick(comboBox.popup.contentItem.itemAtIndex(index))
        tryCompare(comboBox.popup, "visible", false)
    }

    // The vault picked on one change-password page is the one the next page starts on and lists.
    function test_changePasswordStartsOnThePickedVault() {
        testProbe.setVaults([{ vault_uuid: "primary", vault_name: "Primary" }, { vault_uuid: "v9", vault_name: "Team" }])
        testProbe.deliver("show_change_password", '{"url":"https://shop.example.org/account"}', "c9")
        var picker = findChild(page(), "changeVaultPicker")
        compare(picker.currentText, "Primary")
        choose(picker, 1)
        compare(picker.currentText, "Team")
        compare(cChangePwdHandler.selectedVaultUUID, "v9")
        cHelperUiContext.windowVisibleChanged(false)
        testProbe.deliver("show_change_password", '{"url":"https://shop.example.org/account"}', "c9")
        compare(page().objectName, "changePwdPage")
        picker = findChild(page(), "changeVaultPicker")
        compare(picker.currentText, "Team")
        compare(cChangePwdHandler.selectedVaultUUID, "v9")
        choose(picker, 0)
        compare(cChangePwdHandler.selectedVaultUUID, "primary")
        testProbe.setVaults([])
    }

    // The tag field offers the vaults' matching tags; the chosen one goes with the save.
    function test_addPageSuggestsTagsAndSavesTheChosenOne() {
        testProbe.deliver("save_item", saveRequest, "c1")
        compare(page().objectName, "addPage")
        testProbe.reply("get_matching_tags", '{"success":true,"folders":[{"path":"Work"},{"path":"Workshop"}]}')
        var tag = findChild(page(), "tagField")
        tag.forceActiveFocus()
        keyClick(Qt.Key_W)
        var asked = testProbe.commands("get_matching_tags")
        verify(asked.length > 0)
        verify(asked[asked.length - 1].indexOf('"search_text":"w"') > 0, asked[asked.length - 1])
        var popup = findChild(page(), "tagSuggestions")
        tryCompare(popup, "opened", true)
        tryCompare(popup.list, "count", 2)
        var second = popup.list.itemAtIndex(1)
        verify(second !== null)
        compare(second.text, "Workshop")
        mouseClick(second)
        compare(tag.text, "Workshop")
        compare(popup.opened, false)
        testProbe.reply("add", '{"success":true}')
        mouseClick(findChild(page(), "saveButton"))
        var added = testProbe.commands("add")
        verify(added.length > 0)
        verify(added[added.length - 1].indexOf('"tags":[["Workshop"]]') > 0, added[added.length - 1])
        compare(testProbe.hides, 1)
    }
}
