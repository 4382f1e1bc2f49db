import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/controls"
import "qrc:/qml/globals"
import "qrc:/qml/stubs/stubcipher.js" as Cipher

// Compares a few screens with the reviewed pictures under screenshots/; runs
// only in the run under X that sets KELVRA_SCREENSHOTS.
TestCase {
    id: testCase
    visible: true
    name: "Screenshots"
    when: windowShown
    width: 500
    height: 400

    UIState { id: gUIState }
    StandInRootItem { id: gRootItem; anchors.fill: parent }
    readonly property StackView gPageStack: gRootItem.gPageStack

    function init() {
        if (!screenshotChecker.enabled)
            skip("screenshots are compared in the run under X")
    }

    function setTheme(dark) {
        cPreferences.useDarkTheme = dark
        KelvraStyle.changeTheme()
    }

    function cleanup() { setTheme(false) }

    function check(item, name) {
        waitForRendering(item)
        wait(300)
        const path = screenshotChecker.scratchPath(name)
        grabImage(item).save(path)
        const problem = screenshotChecker.compare(name, path)
        compare(problem, "", problem)
    }

    // The run knows the packaged fonts only, whatever else the machine has installed.
    function test_onlyPackagedFonts() {
        const generic = ["Monospace", "Sans Serif", "Serif"]
        const others = Qt.fontFamilies().filter(family => !family.startsWith("DejaVu") && !generic.includes(family))
        compare(others.join(", "), "")
        compare(monoProbe.fontInfo.family, "DejaVu Sans Mono")
    }
    Text { id: monoProbe; visible: false; font.family: KelvraStyle.monofont; text: "0" }

    function test_rootWindow_data() {
        return [ { tag: "light", dark: false }, { tag: "dark", dark: true } ]
    }

    function test_rootWindow(row) {
        setTheme(row.dark)
        const component = Qt.createComponent("qrc:/qml/Kelvra.qml")
        const window = component.createObject(null, { width: 880, height: 520 })
        window.width = 880
        window.height = 520
        window.x = 0
        window.y = 0
        tryCompare(window.mainStack.gPageStack, "busy", false)
        window.mainStack.visible = true
        check(window.contentItem, "root-window-" + row.tag)
        window.destroy()
    }

    Component {
        id: dialogComponent
        ConfirmationDialog {
            titleText: "Delete item"
            messageText: "The item moves to the trash."
            donotShowMessageCheckbox: true
            acceptButtonText: "Move to Trash"
        }
    }

    function test_dialog() {
        gPageStack.push(dialogComponent, {}, StackView.Immediate)
        check(gRootItem, "confirmation-dialog")
        gPageStack.pop(null, StackView.Immediate)
    }

    Rectangle {
        id: passwordPanel
        visible: false
        width: 300
        height: 260
        color: "white"
        Column {
            x: 10
            y: 10
            spacing: 10
            PasswordLabel { width: 280; setColors: true; secureText: secret }
            PasswordLabel { width: 280; masked: true; secureText: secret }
            PasswordStrengthControl { width: 280; strengthValue: 2; strengthText: "Average" }
            PasswordStrengthLabel { score: 4 }
            TOTPControl { size: 80; lineWidth: 8; arcEnd: 250; text: "21"; animationDuration: 0 }
        }
    }
    SecureText { id: secret; data: Cipher.encode("aB3$xY9!") }

    function test_passwordControls() {
        passwordPanel.visible = true
        check(passwordPanel, "password-controls")
        passwordPanel.visible = false
    }
}
