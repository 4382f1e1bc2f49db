import QtQuick 2.9
import QtTest 1.2
import KelvraStyle 1.0
import "qrc:/qml/controls"
import "qrc:/qml/globals"

TestCase {
    id: testCase
    visible: true
    name: "PasswordControls"
    when: windowShown

    Component { id: secretComponent; StandInSecureText {} }
    Component {
        id: labelComponent
        PasswordLabel {}
    }
    Component {
        id: barComponent
        PasswordStrengthControl {}
    }
    Component {
        id: badgeComponent
        PasswordStrengthLabel {}
    }

    function shownText(label) {
        let text = ""
        for (let i = 0; i < label.children.length; ++i)
            if (label.children[i].text !== undefined)
                text += label.children[i].text
        return text
    }

    function characterLabels(label) {
        const labels = []
        for (let i = 0; i < label.children.length; ++i)
            if (label.children[i].text !== undefined)
                labels.push(label.children[i])
        return labels
    }

    function setTheme(dark) {
        cPreferences.useDarkTheme = dark
        KelvraStyle.changeTheme()
    }

    function cleanup() { setTheme(false) }

    function test_maskedShowsEightDots_data() {
        return [ { tag: "long", value: "correct horse battery" }, { tag: "short", value: "ab" }, { tag: "empty", value: "" } ]
    }

    function test_maskedShowsEightDots(row) {
        const secret = createTemporaryObject(secretComponent, testCase, { text: row.value })
        const label = createTemporaryObject(labelComponent, testCase, { secureText: secret, masked: true })
        compare(shownText(label), "••••••••")
        label.masked = false
        compare(shownText(label), row.value)
        label.masked = true
        compare(shownText(label), "••••••••")
    }

    function test_eachLabelHoldsOneCharacter() {
        const secret = createTemporaryObject(secretComponent, testCase, { text: "s3cret" })
        const label = createTemporaryObject(labelComponent, testCase, { secureText: secret })
        const labels = characterLabels(label)
        compare(labels.length, 6)
        for (let i = 0; i < labels.length; ++i) {
            compare(labels[i].text.length, 1)
            compare(labels[i].font.family, KelvraStyle.monofont)
        }
    }

    function test_colourByCharacterClass_data() {
        return [ { tag: "light", dark: false, digit: "#37a362", upper: "#bf1c20", symbol: "#1e3ca6" },
                 { tag: "dark", dark: true, digit: "#928bb2", upper: "#e46c43", symbol: "#14aad1" } ]
    }

    function test_colourByCharacterClass(row) {
        const secret = createTemporaryObject(secretComponent, testCase, { text: "a1B!" })
        const label = createTemporaryObject(labelComponent, testCase, { secureText: secret, setColors: true })
        setTheme(row.dark)
        const labels = characterLabels(label)
        compare(String(labels[0].color), String(BaseLabel.color))
        compare(String(labels[1].color), row.digit)
        compare(String(labels[2].color), row.upper)
        compare(String(labels[3].color), row.symbol)
    }

    function test_maskedLabelsUseTextColour() {
        const secret = createTemporaryObject(secretComponent, testCase, { text: "1" })
        const label = createTemporaryObject(labelComponent, testCase,
                                            { secureText: secret, setColors: true, masked: true, textColor: "#123456" })
        compare(String(characterLabels(label)[0].color), "#123456")
    }

    function test_strengthBar() {
        const bar = createTemporaryObject(barComponent, testCase)
        compare(bar.value, 0)
        bar.strengthValue = 4
        compare(bar.value, 5)
        compare(bar.position, 1)
        compare(String(bar.color), "#24aa4d")
        bar.strengthValue = 2
        compare(String(bar.color), "#ff8800")
        bar.strengthValue = -1
        compare(bar.value, 0)
        compare(String(bar.color), "#ff8800")
    }

    function test_strengthBadge_data() {
        return [ { tag: "compromised", score: -2, text: "Compromised", color: Theme.errorColor },
                 { tag: "very poor", score: 0, text: "Very Poor", color: Theme.errorColor },
                 { tag: "weak", score: 1, text: "Weak", color: "#FF4D00" },
                 { tag: "average", score: 2, text: "Average", color: "#FF8800" },
                 { tag: "good", score: 3, text: "Good", color: "#76B52F" },
                 { tag: "excellent", score: 4, text: "Excellent", color: "#24AA4D" } ]
    }

    function test_strengthBadge(row) {
        const badge = createTemporaryObject(badgeComponent, testCase)
        badge.score = row.score
        compare(badge.label.text, row.text)
        compare(String(badge.color), row.color.toLowerCase())
        badge.score = -1
        compare(badge.label.text, row.text)
        compare(String(badge.color), row.color.toLowerCase())
    }
}
