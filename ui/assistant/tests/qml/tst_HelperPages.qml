import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2

TestCase {
    id: testCase
    name: "HelperPages"
    when: windowShown
    width: 360
    height: 400
    visible: true

    Loader {
        id: loader
        anchors.fill: parent
        source: "qrc:/qml/helper/Helper.qml"
    }

    function init() { testProbe.reset() }

    function page() { return loader.item.currentPage() }

    function test_statesPickTheirPages_data() {
        return [
            { tag: "pairing", name: "ask_pin_user", payload: "{}", page: "pairPage" },
            { tag: "authorizing", name: "ask_browser_verification", payload: '{"process_name":"browser"}',
              page: "authorizePage" },
            { tag: "blocker", name: "extension_blocker_process", payload: '{"process_name":"blocker.exe"}',
              page: "blockerPage" },
            { tag: "logins", name: "show_default", payload: "{}", page: "listPage" }
        ]
    }

    function test_statesPickTheirPages(data) {
        testProbe.deliver(data.name, data.payload, "c1")
        tryCompare(page(), "objectName", data.page)
    }

    function test_pinIsTypedDigitByDigit() {
        testProbe.deliver("ask_pin_user", "{}", "c7")
        tryCompare(page(), "objectName", "pairPage")
        var text = findChild(page(), "pairText")
        compare(text.text, "Please enter the passcode visible on the \"browser-c7\" browser to establish connection.")
        // The browser's executable, as on the connection request, and one field per PIN digit.
        compare(findChild(page(), "browserPath").text, "/usr/bin/browser-c7")
        var digits = cPairingHandler.pinDigits
        verify(digits > 0)
        verify(findChild(page(), "digit" + (digits - 1)) !== null)
        compare(findChild(page(), "digit" + digits), null)
        var first = findChild(page(), "digit0")
        first.forceActiveFocus()
        keyClick(Qt.Key_A)          // not a digit: refused
        compare(first.text, "")
        keyClick(Qt.Key_4)
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_Backspace)  // the empty third field: back to the second, which is cleared
        compare(findChild(page(), "digit1").text, "")
        keyClick(Qt.Key_7)
        keyClick(Qt.Key_1)
        compare(testProbe.sent().length, 0)
        keyClick(Qt.Key_1)
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "pin_entered")
        compare(sent[0].data, '{"pin":"4711"}')
        compare(sent[0].client, "c7")
        compare(testProbe.hides, 1)
    }

    function test_escapeCancelsThePairing() {
        testProbe.deliver("ask_pin_user", "{}", "c3")
        tryCompare(page(), "objectName", "pairPage")
        findChild(page(), "digit0").forceActiveFocus()
        keyClick(Qt.Key_Escape)
        compare(testProbe.hides, 1)
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "pin_entered")
        compare(sent[0].data, "null")
        compare(sent[0].client, "c3")
    }

    function test_connectionRequest_data() {
        return [
            { tag: "allow", button: "allowButton", allowed: true },
            { tag: "reject", button: "rejectButton", allowed: false }
        ]
    }

    function test_connectionRequest(data) {
        testProbe.deliver("ask_browser_verification", '{"code":7,"path":"/usr/bin/<b>x</b>"}', "c4")
        tryCompare(page(), "objectName", "authorizePage")
        compare(findChild(page(), "browserPath").text, "/usr/bin/<b>x</b>")
        verify(findChild(page(), "authorizeText").text.indexOf("code signature unrecognized") > 0)
        mouseClick(findChild(page(), data.button))
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "browser_verification_response")
        compare(sent[0].client, "c4")
        compare(JSON.parse(sent[0].data).allowed, data.allowed)
        compare(testProbe.hides, 1)
    }

    function test_blockerPageNamesTheProcess() {
        testProbe.deliver("extension_blocker_process", '{"process_name":"guard.exe"}', "c5")
        tryCompare(page(), "objectName", "blockerPage")
        compare(findChild(page(), "blockerText").text, "guard.exe is preventing Kelvra Extension to connect with Kelvra app.")
        mouseClick(findChild(page(), "closeWarning"))
        compare(testProbe.hides, 1)
        compare(testProbe.sent().length, 0)
    }

    function test_blockerHelpOpensTheHelpPage() {
        testProbe.deliver("extension_blocker_process", '{"process_name":"guard.exe"}', "c5")
        tryCompare(page(), "objectName", "blockerPage")
        mouseClick(findChild(page(), "helpButton"))
        var opened = testProbe.openedUrls()
        compare(opened.length, 1)
        verify(/^https?:\/\/.+\/help\/extension-blocked$/.test(opened[0]), opened[0])
        compare(testProbe.hides, 0)
        verify(!findChild(loader.item, "failureNotice").visible)
    }

    // A help page that no web browser opens is told on the window's notice line until it hides.
    function test_blockerHelpThatDidNotOpenIsTold() {
        testProbe.deliver("extension_blocker_process", '{"process_name":"guard.exe"}', "c5")
        tryCompare(page(), "objectName", "blockerPage")
        var notice = findChild(loader.item, "failureNotice")
        verify(!notice.visible)
        testProbe.setBrowserPresent(false)
        mouseClick(findChild(page(), "helpButton"))
        testProbe.setBrowserPresent(true)
        compare(testProbe.openedUrls().length, 0)
        verify(notice.visible)
        compare(notice.text, "The page could not be opened. Please check that a web browser is installed.")
        compare(page().objectName, "blockerPage")
        cHelperUiContext.windowVisibleChanged(false)
        verify(!notice.visible)
    }

    function listPage(client, payload) {
        testProbe.deliver("show_default", payload, client)
        tryCompare(page(), "objectName", "listPage")
        return page()
    }

    function test_saveWebformFollowsTheRequest() {
        var button = findChild(listPage("c3", '{"enableSaveWebform":false}'), "saveWebformButton")
        verify(!button.enabled)
        listPage("c3", "{}")
        verify(button.enabled)
        mouseClick(button)
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "manual_form_captured")
        compare(sent[0].client, "c3")
    }

    function test_emptyListShowsItsPicture() {
        var icon = findChild(listPage("c3", "{}"), "emptyIcon")
        compare(String(icon.source), "qrc:/images/emptystate/light-theme/empty_state_neutral.png")
        tryCompare(icon, "status", Image.Ready)
    }

    // The extension's generator request opens the generator for the page's site; its
    // password answers the browser that asked, not the one whose list was shown.
    function test_generatorAnswersTheBrowserThatAsked() {
        testProbe.deliver("show_logins", '{"url":"https://login.example.com/a"}', "c1")
        tryCompare(page(), "objectName", "listPage")
        var list = page()
        list.generatorSource = Qt.resolvedUrl("GeneratorStandIn.qml")
        testProbe.deliver("show_password_generator", "{}", "c8")
        var loader = findChild(list, "generatorLoader")
        tryCompare(loader, "status", Loader.Ready)
        compare(loader.item.launchType, 2)
        compare(loader.item.domain, "example.com")
        verify(loader.item.opened)
        loader.item.filled("G3n!pw")
        var sent = testProbe.sent()
        compare(sent.length, 1)
        compare(sent[0].name, "generated_password_result")
        compare(sent[0].data, '{"generated_password":"G3n!pw"}')
        compare(sent[0].client, "c8")
        compare(testProbe.hides, 1)
        loader.item.close()
        tryCompare(loader, "status", Loader.Null)
    }

    // The site of an item page's Open, which the channel hands back to be opened after the
    // window hid, is told on the notice line when no web browser opens it.
    function test_siteThatDidNotOpenIsTold() {
        cHelperUiContext.windowVisibleChanged(false)
        var notice = findChild(loader.item, "failureNotice")
        verify(!notice.visible)
        testProbe.deliver("open_url", '{"url":"https://shop.example.org/"}', "")
        verify(!notice.visible)
        testProbe.setBrowserPresent(false)
        testProbe.deliver("open_url", '{"url":"https://shop.example.org/"}', "")
        testProbe.setBrowserPresent(true)
        verify(notice.visible)
        compare(notice.text, "The page could not be opened. Please check that a web browser is installed.")
        cHelperUiContext.windowVisibleChanged(false)
        verify(!notice.visible)
    }

    // The old extension's warning opens the install page; one that no web browser opens is told
    // on the notice line.
    function test_extensionUpdateInstallPage_data() {
        return [{ tag: "install page opened", opens: true }, { tag: "install page, no browser", opens: false }]
    }
    function test_extensionUpdateInstallPage(data) {
        cHelperUiContext.windowVisibleChanged(false)
        testProbe.deliver("old_extension_warning", "{}", "c7")
        tryCompare(page(), "objectName", "warningPage")
        var notice = findChild(loader.item, "failureNotice")
        verify(!notice.visible)
        testProbe.setBrowserPresent(data.opens)
        mouseClick(findChild(page(), "getItButton"))
        testProbe.setBrowserPresent(true)
        compare(testProbe.openedUrls().length, data.opens ? 1 : 0)
        compare(notice.visible, !data.opens)
        if (!data.opens)
            compare(notice.text, "The page could not be opened. Please check that a web browser is installed.")
        compare(page().objectName, "warningPage")
        cHelperUiContext.windowVisibleChanged(false)
    }

    function test_failedStoreShows() {
        var notice = findChild(loader.item, "failureNotice")
        verify(!notice.visible)
        testProbe.deliver("save_update_failed", '{"item_uuid":"i","vault_uuid":"v"}', "c6")
        verify(notice.visible)
    }
}
