import QtQuick 2.9
import QtTest 1.2
import "qrc:/qml/controls"
import "qrc:/qml/globals"

TestCase {
    id: testCase
    visible: true
    name: "AutoComplete"
    when: windowShown
    width: 600
    height: 600

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }

    // What the using screen supplies in its scope.
    property var addedTags: []
    property var focusedField: null
    property string newField: "new field"
    function addNewTag(text) { addedTags.push(text) }
    function fieldFocused(field) { focusedField = field }

    StandInTagCompletion { id: tagBackend }

    Component { id: fieldComponent; AutoCompleteTextField { width: 300; backend: tagBackend } }

    function typeText(text) {
        for (let i = 0; i < text.length; ++i)
            keyClick(text.charAt(i))
    }

    function init() { addedTags = [] }

    function test_inlineCompletion() {
        const tagField = createTemporaryObject(fieldComponent, testCase)
        tagField.field.forceActiveFocus()
        compare(focusedField, "new field")
        typeText("Work:Pro")
        compare(tagField.text, "Work:Projects")
        compare(tagField.field.selectedText, "jects")
        compare(tagField.field.cursorPosition, 8)
        verify(tagField.field.lateralHalfPresent)
        keyClick(Qt.Key_Backspace)
        compare(tagField.text, "Work:Pro")
        verify(!tagField.field.lateralHalfPresent)
    }

    function test_carriedTagIsNeverOffered() {
        const tagField = createTemporaryObject(fieldComponent, testCase)
        const kept = tagField.showSuggestions("Pri", "Work:")
        compare(kept.length, 0)
        compare(tagField.suggestions.count, 0)
        const all = tagField.showSuggestions("", "Work:")
        compare(all.length, 1)
        compare(all[0].path, "Work:Projects")
    }

    function test_commas() {
        const tagField = createTemporaryObject(fieldComponent, testCase)
        const errors = []
        tagField.field.error.connect(function (m) { errors.push(m) })
        tagField.field.forceActiveFocus()
        typeText("Hx")
        tagField.field.cursorPosition = 1
        keyClick(Qt.Key_Comma)
        compare(errors, [", can not be used in tags"])
        compare(tagField.text, "Hx")
        tagField.clear()
        typeText("Hom")
        compare(tagField.text, "Home")
        keyClick(Qt.Key_Right)
        compare(tagField.field.selectedText, "")
        typeText(",")
        compare(addedTags, ["Home"])
        compare(tagField.text, "")
        typeText(",")
        compare(errors.length, 2)
        compare(errors[1], ", can not be used in tags")
        compare(tagField.text, "")
    }

    function test_returnAddsTheTag() {
        const tagField = createTemporaryObject(fieldComponent, testCase)
        tagField.field.forceActiveFocus()
        typeText("Travel")
        keyClick(Qt.Key_Return)
        compare(addedTags, ["Travel"])
        compare(tagField.text, "")
    }

    function test_lateralHalf_data() {
        return [ { tag: "prefix", a: "Wo", b: "Work", rest: "rk" }, { tag: "longer", a: "Works", b: "Work", rest: "" },
                 { tag: "case differs", a: "wo", b: "Work", rest: "" }, { tag: "equal", a: "Work", b: "Work", rest: "" } ]
    }

    function test_lateralHalf(row) {
        const tagField = createTemporaryObject(fieldComponent, testCase)
        compare(tagField.field.getLateralHalfString(row.a, row.b), row.rest)
    }
}
