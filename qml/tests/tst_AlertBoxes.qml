import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import "qrc:/qml/controls/prefs"
import "qrc:/qml/globals"
import "qrc:/qml/globals/links.js" as Links

TestCase {
    id: testCase
    visible: true
    name: "AlertBoxes"
    when: windowShown
    width: 600
    height: 600

    // The program's main window: its state is the boxes', and it shows an item once
    // the detail model has one to show.
    property var programWindow: null
    readonly property var gUIState: programWindow ? programWindow.uiState : null

    function initTestCase() {
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        compare(component.status, Component.Ready, component.errorString())
        programWindow = component.createObject(null)
        verify(programWindow)
    }

    function cleanupTestCase() { programWindow.destroy() }

    function showItem() {
        if (!gUIState.itemVisible)
            gDetailModel.showDetailPage("item-1", "primary")
        tryCompare(gUIState, "itemVisible", true)
    }

    // The detail page's way back to the list.
    function leaveItem() {
        const page = programWindow.mainStack.gPageStack.currentItem
        compare(page.objectName, "DetailPage")
        page.hideDetail()
        compare(gUIState.itemVisible, false)
    }

    function selectGroup(type, uuid) { gSidebarModel.sidebarItemSelected(type, uuid, "", "") }

    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    Component { id: alertComponent; PrefsAlertBox {} }
    Component { id: twoFAComponent; PrefsTwoFABox {} }

    function init() {
        showItem()
        selectGroup(KelvraEnum.SidebarSelection_AllItems, "")
        gDetailModel.alertPriority = 8
        gDetailModel.auditGroups = []
        gDetailModel.twoFA = []
        gDetailModel.totpField = false
        gDetailModel.twoFAField = false
        gDetailModel.twofaHelpLink = ""
        gEditModel.added = []
        gEditModel.addSucceeds = true
        gPageStack.pop(null, StackView.Immediate)
    }

    function test_findingByPriority_data() {
        return [ { tag: "compromised", priority: 1, title: "Compromised Password", color: "#ff453a" },
                 { tag: "breached", priority: 2, title: "Breached Website", color: "#ff3b30" },
                 { tag: "weak", priority: 3, title: "Weak Password", color: "#ff9500" },
                 { tag: "identical", priority: 4, title: "Identical Password", color: "#ff9500" },
                 { tag: "expired", priority: 5, title: "Expired Password", color: Theme.auditExpireColor },
                 { tag: "expiring", priority: 6, title: "Expiring Password", color: Theme.auditExpireColor },
                 { tag: "two-factor only", priority: 7, title: "", color: "" },
                 { tag: "none", priority: 8, title: "", color: "" } ]
    }

    function test_findingByPriority(row) {
        gDetailModel.alertPriority = row.priority
        gDetailModel.remainingDays = 5
        const box = createTemporaryObject(alertComponent, testCase)
        compare(box.visible, row.title !== "")
        if (row.title !== "") {
            compare(box.title, row.title)
            compare(String(box.color), row.color.toLowerCase())
        }
        if (row.priority === 6)
            compare(box.message, "This password will expire in 5 days.")
    }

    // The box is as tall as its wrapped message, at every width it is given.
    function test_heightFollowsTheWrappedMessage() {
        gDetailModel.alertPriority = 2
        const box = createTemporaryObject(alertComponent, testCase, { width: 600 })
        const message = findChild(box, "alertMessage")
        const holdsMessage = function () { return box.implicitHeight >= message.mapToItem(box, 0, message.height).y }
        tryVerify(holdsMessage)
        const wide = box.implicitHeight
        box.width = 200
        tryVerify(function () { return box.implicitHeight > wide })
        tryVerify(holdsMessage)
    }

    function test_expiringTomorrow() {
        gDetailModel.alertPriority = 6
        gDetailModel.remainingDays = 1
        const box = createTemporaryObject(alertComponent, testCase)
        compare(box.message, "This password will expire tomorrow.")
    }

    function test_auditGroupShowsItsOwnFinding() {
        gDetailModel.alertPriority = 2
        gDetailModel.auditGroups = ["weak", "breached"]
        selectGroup(KelvraEnum.SidebarSelection_Audit, "weak")
        const box = createTemporaryObject(alertComponent, testCase)
        compare(box.title, "Weak Password")
        selectGroup(KelvraEnum.SidebarSelection_AllItems, "")
        gDetailModel.reload()
        compare(box.title, "Breached Website")
        leaveItem()
        verify(!box.visible)
    }

    function test_trashChangesNothing() {
        gDetailModel.alertPriority = 3
        const box = createTemporaryObject(alertComponent, testCase)
        verify(box.visible)
        selectGroup(KelvraEnum.SidebarSelection_Trash, "trash")
        gDetailModel.alertPriority = 1
        gDetailModel.reload()
        compare(box.title, "Weak Password")
        verify(box.visible)
    }

    function test_learnMoreLinkIsEscaped() {
        gDetailModel.alertPriority = 2
        const box = createTemporaryObject(alertComponent, testCase)
        verify(box.message.indexOf("href='https://breach.example/info?uuid=1'") > 0)
        gDetailModel.alertPriority = 7
        gDetailModel.twoFA = ["sms"]
        gDetailModel.twofaHelpLink = "https://x.example/'><img/src=x>"
        const twoFA = createTemporaryObject(twoFAComponent, testCase)
        verify(twoFA.visible)
        verify(twoFA.messageText.indexOf("<img") < 0)
        verify(twoFA.messageText.indexOf("&apos;&gt;&lt;img") > 0)
        gDetailModel.twofaHelpLink = "javascript:alert(1)"
        gDetailModel.reload()
        verify(twoFA.messageText.indexOf("href") < 0)
    }

    function test_links_data() {
        return [ { tag: "https", url: "https://a.example/x", opens: true },
                 { tag: "http", url: "http://a.example/x", opens: false },
                 { tag: "file", url: "file:///etc/passwd", opens: false },
                 { tag: "script", url: "javascript:alert(1)", opens: false },
                 { tag: "custom scheme", url: "kelvraauth://x", opens: false } ]
    }

    function test_links(row) {
        compare(Links.isOpenable(row.url), row.opens)
        if (!row.opens)
            compare(Links.openExternal(row.url), false)
    }

    function test_twoFAOfferConditions_data() {
        return [ { tag: "first finding", priority: 7, options: ["app"], totp: false, marker: false, shown: true },
                 { tag: "site without two-factor", priority: 7, options: [], totp: false, marker: false, shown: false },
                 { tag: "has a one-time code", priority: 7, options: ["app"], totp: true, marker: false, shown: false },
                 { tag: "already declined", priority: 7, options: ["app"], totp: false, marker: true, shown: false },
                 { tag: "other finding first", priority: 3, options: ["app"], totp: false, marker: false, shown: false } ]
    }

    function test_twoFAOfferConditions(row) {
        gDetailModel.alertPriority = row.priority
        gDetailModel.twoFA = row.options
        gDetailModel.totpField = row.totp
        gDetailModel.twoFAField = row.marker
        const box = createTemporaryObject(twoFAComponent, testCase)
        compare(box.visible, row.shown)
    }

    function test_dontSaveStoresTheMarker_data() {
        return [ { tag: "taken", taken: true }, { tag: "refused", taken: false } ]
    }

    function test_dontSaveStoresTheMarker(row) {
        gDetailModel.alertPriority = 7
        gDetailModel.twoFA = ["app"]
        gEditModel.addSucceeds = row.taken
        const box = createTemporaryObject(twoFAComponent, testCase)
        box.dontSaveButton.clicked()
        compare(box.visible, !row.taken)
        compare(box.shown, !row.taken)
        compare(gEditModel.added.length, 1)
        const record = gEditModel.added[0]
        compare(record.field.type, ".twoFA")
        compare(record.field.item_field_uid, 9001)
        verify(record.field.value !== "Don't save")
        compare(record.uuid, "item-1")
    }

    function test_keyEntry_data() {
        return [ { tag: "taken", taken: true }, { tag: "refused", taken: false } ]
    }

    function test_keyEntry(row) {
        gDetailModel.alertPriority = 7
        gDetailModel.twoFA = ["app"]
        gEditModel.addSucceeds = row.taken
        const box = createTemporaryObject(twoFAComponent, testCase)
        box.saveButton.clicked()
        compare(gPageStack.depth, 2)
        const popover = gPageStack.currentItem
        const done = findChild(popover, "doneButton")
        verify(!done.enabled)
        findChild(popover, "keyField").text = "JBSWY3DPEHPK3PXP"
        verify(done.enabled)
        done.clicked()
        compare(gPageStack.depth, 1)
        compare(box.visible, !row.taken)
        const record = gEditModel.added[0]
        compare(record.field.type, "totp")
        compare(record.field.label, "One-time Code")
        verify(record.field.value.indexOf("JBSWY3DP") < 0)
    }

    function test_lockRemovesTheKeyEntry() {
        gDetailModel.alertPriority = 7
        gDetailModel.twoFA = ["app"]
        const box = createTemporaryObject(twoFAComponent, testCase)
        box.saveButton.clicked()
        compare(gPageStack.depth, 2)
        cAutolocker.locknow()
        compare(gPageStack.depth, 1)
        compare(gEditModel.added.length, 0)
    }
}
