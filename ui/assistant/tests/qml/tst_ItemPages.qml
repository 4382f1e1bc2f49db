import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2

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
            '"note":"remember","fields":[{"type":"username","value":"enc:bob","item_field_uid":1},' +
            '{"type":"password","value":"enc:pw","item_field_uid":2}]}}')
        testProbe.reply("get_folder_names", '{"success":true,"foldernames":[[{"title":"Work"}]]}')
        cHelperDetailModel.handleItemSelected({ uuid: "i1", vault_uuid: "v1" }, "c1")
        var holder = detailComponent.createObject(testCase)
        var detail = createPage("qrc:/qml/helper/HelperDetailPage.qml", holder)
        compare(findChild(detail, "detailTitle").text, "Shop")
        compare(findChild(detail, "detailTags").text, "Work")
        compare(findChild(detail, "detailNote").text, "remember")
        tryVerify(function() { return findChild(detail, "copy_password") !== null })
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
