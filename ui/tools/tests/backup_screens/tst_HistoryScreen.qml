import QtQuick 2.12
import QtQuick.Controls 2.3
import QtTest 1.2

// The generator's history page over the real history model and the scripted core.
TestCase {
    id: testCase
    name: "HistoryScreen"
    when: windowShown
    visible: true
    width: 600
    height: 500

    property var pageComponent: Qt.createComponent("qrc:/qml/tools/generator/HistoryPage.qml")

    SignalSpy { id: chosen; signalName: "entryChosen" }
    SignalSpy { id: cleared; signalName: "historyCleared" }
    SignalSpy { id: back; signalName: "backRequested" }

    function init() {
        harness.reset()
        harness.reply("generator/get_history", { success: true, history: [
            { value: "enc:6f6c64", domain: "old.example", uuid: "u1", updated_at: 100 },
            { value: "enc:6e6577", domain: "", uuid: "u2", updated_at: 200 } ] })
    }

    function createPage(properties) {
        const props = properties || {}
        props.width = 600
        props.height = 500
        const page = createTemporaryObject(pageComponent, testCase, props)
        verify(page !== null, pageComponent.errorString())
        for (const spy of [chosen, cleared, back]) {
            spy.clear()
            spy.target = page
        }
        return page
    }

    function rows(page) {
        const list = findChild(page, "historyList")
        const found = []
        for (let i = 0; i < list.contentItem.children.length; ++i) {
            const row = list.contentItem.children[i]
            if (findChild(row, "copyButton"))
                found.push(row)
        }
        found.sort(function (a, b) { return a.y - b.y })
        return found
    }

    function test_entriesNewestFirstCopyAndFill() {
        const page = createPage({ canFill: true })
        const list = findChild(page, "historyList")
        tryCompare(list, "count", 2)
        compare(list.model[0].uuid, "u2")
        compare(list.model[1].domain, "old.example")
        tryVerify(function () { return rows(page).length === 2 })
        mouseClick(findChild(rows(page)[0], "copyButton"))
        compare(chosen.count, 1)
        compare(chosen.signalArguments[0][0], "enc:6e6577")
        compare(chosen.signalArguments[0][1], false)
        mouseClick(findChild(rows(page)[1], "fillButton"))
        compare(chosen.signalArguments[1][0], "enc:6f6c64")
        compare(chosen.signalArguments[1][1], true)
    }

    function test_fillOnlyFromTheEditorOrTheAssistant() {
        const page = createPage({ canFill: false })
        tryVerify(function () { return rows(page).length === 2 })
        verify(!findChild(rows(page)[0], "fillButton").visible)
    }

    function test_refusedHistoryIsEmpty() {
        harness.reply("generator/get_history", { success: false, error_code: -1 })
        const page = createPage()
        compare(findChild(page, "historyList").count, 0)
    }

    function test_clearAsksThenClears_data() {
        return [ { tag: "cleared", success: true }, { tag: "refused", success: false } ]
    }

    function test_clearAsksThenClears(row) {
        harness.reply("generator/delete_history", { success: row.success })
        const page = createPage()
        mouseClick(findChild(page, "clearButton"))
        const question = findChild(page, "clearQuestion")
        tryCompare(question, "opened", true)
        verify(!findChild(page, "historyBackButton").enabled)
        compare(harness.sent("generator/delete_history"), 0)
        mouseClick(findChild(question, "clearContinue"))
        compare(harness.sent("generator/delete_history"), 1)
        compare(cleared.count, row.success ? 1 : 0)
        compare(back.count, row.success ? 1 : 0)
        compare(findChild(page, "historyFailure").visible, !row.success)
    }
}
