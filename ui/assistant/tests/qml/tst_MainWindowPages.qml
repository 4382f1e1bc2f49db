import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import "qrc:/qml/globals/links.js" as LinkText

// The assistant's screens of the main window: browser settings, skipped
// domains, the alert popup and the advisory page.
TestCase {
    id: testCase
    name: "MainWindowPages"
    when: windowShown
    width: 400
    height: 500
    visible: true

    function init() {
        testProbe.reset()
        testProbe.reply("set_string_for_key", '{"success":true}')
        gAlertsManager.removeAllAlerts()
        cSecurePreferences.autosaveExclusionList = ""
    }

    Component { id: stackComponent; StackView { width: 400; height: 500 } }

    function openInStack(url) {
        var stack = createTemporaryObject(stackComponent, testCase)
        stack.push(url)
        tryVerify(function () { return stack.currentItem !== null && stack.busy === false })
        return stack
    }

    function createPopup() {
        var component = Qt.createComponent("qrc:/qml/components/alerts/AlertPopup.qml")
        verify(component.status === Component.Ready, component.errorString())
        var popup = createTemporaryObject(component, testCase)
        popup.title = Qt.binding(function () { return gAlertsManager.title })
        popup.subtitle = Qt.binding(function () { return gAlertsManager.brief })
        popup.size = Qt.binding(function () { return gAlertsManager.size })
        return popup
    }

    function advisory(title, priority) {
        gAlertsManager.handleNotification("alert_advisory", "alert",
            { title: title, brief: "brief of " + title, description: "<b>" + title + "</b>", tag: "tag-" + title,
              p: priority }, "")
    }

    function test_browserSettingsWriteTheirPreferences_data() {
        return [
            { tag: "auto submit", control: "autoSubmit", property: "autoSubmitAfterAutofill" },
            { tag: "copy code", control: "copyTotp", property: "copyTotpOnAutofill" },
            { tag: "no prompt", control: "noPrompt", property: "noPromptSingleAutofill" },
            { tag: "host names", control: "matchHostname", property: "matchHostnameOnAutofill" },
            { tag: "ask to save", control: "askToSave", property: "autosaveNewLogins" },
            { tag: "verified only", control: "verifiedOnly", property: "allowOnlyVerifiedBrowsers" },
            { tag: "ask always", control: "askAlways", property: "askForAuthorizationAlways" }
        ]
    }

    function test_browserSettingsWriteTheirPreferences(data) {
        var stack = openInStack("qrc:/qml/components/browser/BrowserSettings.qml")
        var box = findChild(stack.currentItem, data.control)
        verify(box !== null)
        var before = cSecurePreferences[data.property]
        compare(box.checked, before)
        var sent = testProbe.commands("set_string_for_key").length
        box.toggle()
        box.toggled()
        compare(cSecurePreferences[data.property], !before)
        compare(testProbe.commands("set_string_for_key").length, sent + 1)
        // The core refuses the next change: the box shows the stored value again.
        testProbe.reply("set_string_for_key", '{"success":false}')
        box.toggle()
        box.toggled()
        compare(cSecurePreferences[data.property], !before)
        tryCompare(box, "checked", !before)
    }

    function test_browserSettingsOpenTheirSubPages() {
        testProbe.reply("get_authorized_browsers",
            '{"success":true,"paired":[{"username":"id1","info":{"name":"firefox","path":"/usr/bin/firefox"}}]}')
        testProbe.reply("get_rejected_browsers", '{"success":true,"rejected":[]}')
        var stack = openInStack("qrc:/qml/components/browser/BrowserSettings.qml")
        var settings = stack.currentItem
        // Below the fold of the scrolled page: pressed as the keyboard would.
        findChild(settings, "reviewBrowsers").clicked()
        tryCompare(stack, "depth", 2)
        compare(stack.currentItem.objectName, "browserListPage")
        compare(gBrowserModel.browserCount(), 1)
        stack.currentItem.back()
        tryCompare(stack, "depth", 1)
        findChild(settings, "skipDomainsEntry").clicked()
        tryCompare(stack, "depth", 2)
        tryCompare(stack, "busy", false)
        compare(stack.currentItem.objectName, "skipDomainsPage")
        stack.currentItem.forceActiveFocus()
        keyClick(Qt.Key_Escape)
        tryCompare(stack, "depth", 1)
        // On the stack's first page there is nothing to go back to.
        settings.back()
        compare(stack.depth, 1)
    }

    // The install page opens on the desktop; one that no web browser opens is told.
    function test_browserSettingsInstallPage_data() {
        return [{ tag: "install page opened", opens: true }, { tag: "install page, no browser", opens: false }]
    }
    function test_browserSettingsInstallPage(data) {
        var stack = openInStack("qrc:/qml/components/browser/BrowserSettings.qml")
        var told = []
        var tell = function () { told.push("told") }
        LinkText.setUnopenedHandler(tell)
        testProbe.setBrowserPresent(data.opens)
        findChild(stack.currentItem, "installExtensions").clicked()
        testProbe.setBrowserPresent(true)
        LinkText.clearUnopenedHandler(tell)
        compare(testProbe.openedUrls().length, data.opens ? 1 : 0)
        compare(told.length, data.opens ? 0 : 1)
    }

    function test_browserSettingsExtensionsSwitch() {
        var stack = openInStack("qrc:/qml/components/browser/BrowserSettings.qml")
        var box = findChild(stack.currentItem, "enableExtensions")
        var before = cPreferences.enableBrowserExtension
        box.toggle()
        box.toggled()
        compare(cPreferences.enableBrowserExtension, !before)
        cPreferences.enableBrowserExtension = before
    }

    function test_skipDomainsAddsFullHostsOnce_data() {
        return [
            { tag: "address with port and path", typed: "  https://mail.example.com:8443/inbox?x=1", stored: ",mail.example.com:8443" },
            { tag: "bare host", typed: "www.example.org", stored: ",www.example.org" },
            { tag: "blank", typed: "   ", stored: "" }
        ]
    }

    function test_skipDomainsAddsFullHostsOnce(data) {
        var stack = openInStack("qrc:/qml/components/browser/SkipedDomainSetting.qml")
        var page = stack.currentItem
        var field = findChild(page, "domainField")
        field.text = data.typed
        mouseClick(findChild(page, "addDomain"))
        compare(cSecurePreferences.autosaveExclusionList, data.stored)
        compare(field.text, "")
        // The same site again changes nothing.
        field.text = data.typed
        field.forceActiveFocus()
        keyClick(Qt.Key_Return)
        compare(cSecurePreferences.autosaveExclusionList, data.stored)
        compare(findChild(page, "skipList").count, data.stored === "" ? 0 : 1)
    }

    function test_skipDomainsRemovesEveryCopy() {
        cSecurePreferences.autosaveExclusionList = ",a.example,b.example,a.example"
        var stack = openInStack("qrc:/qml/components/browser/SkipedDomainSetting.qml")
        var list = findChild(stack.currentItem, "skipList")
        tryCompare(list, "count", 3)
        var remove = findChild(list, "removeDomain0")
        verify(remove !== null)
        mouseClick(remove)
        compare(cSecurePreferences.autosaveExclusionList, ",b.example")
        tryCompare(list, "count", 1)
    }

    // A store the core refuses ends the removal at once and is shown; the list stays.
    function test_skipDomainsShowsARefusedStore() {
        cSecurePreferences.autosaveExclusionList = ",a.example,b.example"
        var stack = openInStack("qrc:/qml/components/browser/SkipedDomainSetting.qml")
        var page = stack.currentItem
        var list = findChild(page, "skipList")
        tryCompare(list, "count", 2)
        testProbe.reply("set_string_for_key", '{"success":false}')
        var stores = testProbe.commands("set_string_for_key").length
        mouseClick(findChild(list, "removeDomain0"))
        compare(testProbe.commands("set_string_for_key").length, stores + 1)
        compare(cSecurePreferences.autosaveExclusionList, ",a.example,b.example")
        verify(findChild(page, "skipError").visible)
        compare(list.count, 2)
        var field = findChild(page, "domainField")
        field.text = "c.example"
        mouseClick(findChild(page, "addDomain"))
        verify(findChild(page, "skipError").text.indexOf("c.example") >= 0)
        compare(list.count, 2)
    }

    function test_alertPopupShowsTheHeadAndClosesToTheNext() {
        var popup = createPopup()
        advisory("low", 1)
        advisory("high", 5)
        compare(gAlertsManager.hasAlert, true)
        gAlertsManager.showCurrentAlert()
        popup.open()
        tryCompare(popup, "opened", true)
        compare(findChild(popup.contentItem, "alertTitle").text, "high")
        compare(findChild(popup.contentItem, "alertBrief").text, "brief of high")
        mouseClick(findChild(popup.contentItem, "alertClose"))
        tryCompare(findChild(popup.contentItem, "alertTitle"), "text", "low")
        tryCompare(popup, "opened", true)
        mouseClick(findChild(popup.contentItem, "alertClose"))
        tryCompare(popup, "visible", false)
        compare(gAlertsManager.hasAlert, false)
    }

    function test_alertPopupClickIsTheAlertsAction() {
        var popup = createPopup()
        var clicks = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "clicked" })
        gAlertsManager.handleNotification("alert_update", "alert", { version: "2.0", p: 2 }, "")
        gAlertsManager.showCurrentAlert()
        popup.open()
        tryCompare(popup, "opened", true)
        compare(findChild(popup.contentItem, "alertTitle").text, "New Update Available")
        // Markup in an alert's texts shows as text.
        gAlertsManager.title = "<b>x</b>"
        compare(findChild(popup.contentItem, "alertTitle").textFormat, Text.PlainText)
        mouseClick(findChild(popup.contentItem, "alertBrief"))
        compare(clicks.count, 1)
        tryCompare(popup, "visible", false)
        // The action, not the click, takes the alert off the queue.
        compare(gAlertsManager.hasAlert, true)
    }

    function test_alertPopupLargeFormShowsItsButtons() {
        var popup = createPopup()
        var right = createTemporaryObject(spyComponent, testCase, { target: popup, signalName: "rightButtonClicked" })
        popup.size = "large"
        popup.rightButtonText = "Later"
        popup.open()
        tryCompare(popup, "opened", true)
        compare(popup.width, 420)
        verify(!findChild(popup.contentItem, "alertLeftButton").visible)
        mouseClick(findChild(popup.contentItem, "alertRightButton"))
        compare(right.count, 1)
        popup.close()
    }

    // The markup an alert service may send. The page's road in the program, from the alert of an
    // advisory that the core raised, runs in ui/program/tests/tst_ActionStates.cpp.
    function test_advisoryDoneReportsItsTag() {
        var component = Qt.createComponent("qrc:/qml/components/alerts/AdvisoryPage.qml")
        verify(component.status === Component.Ready, component.errorString())
        var page = createTemporaryObject(component, testCase, {
            width: 400, height: 500, pageTitle: "Advisory", brief: "<i>short</i>",
            description: "<b>Read</b> <a href='https://example.com/a'>this</a><script>x()</script>", tag: "adv-7" })
        var back = createTemporaryObject(spyComponent, testCase, { target: page, signalName: "backPressed" })
        compare(findChild(page, "advisoryBrief").textFormat, Text.PlainText)
        compare(findChild(page, "advisoryDescription").textFormat, Text.StyledText)
        mouseClick(findChild(page, "advisoryDoneButton"))
        var sent = testProbe.commands("handle_advisory_shown_for_tag")
        compare(sent.length, 1)
        verify(sent[0].indexOf('"handle_advisory_tag":"adv-7"') > 0, sent[0])
        compare(back.count, 1)
    }

    Component { id: spyComponent; SignalSpy {} }
}
