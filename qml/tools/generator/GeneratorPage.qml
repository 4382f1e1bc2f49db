import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "GeneratorLaunchType.js" as LaunchType

// The password generator: the result at the top, the recipe below. Copying
// records the password shown when the page closes; filling records it at once.
Page {
    id: page
    objectName: "GeneratorPage"
    title: qsTr("Password Generator")

    property int launchType: LaunchType.main
    property string domain: ""
    property bool saveHistory: false
    property var generator: pwdGenerator
    property var pageStack: null

    signal closeRequested()
    // The opener's password: protected data for the item editor, plain text otherwise.
    signal filled(string password)
    signal copied()

    function symbolText() { return generator.excludeChars }
    function plainOf(protectedText) {
        const secret = Qt.createQmlObject("import Kelvra 1.0; SecureText {}", page)
        secret.data = protectedText
        const plain = secret.text
        secret.destroy()
        return plain
    }

    function copy() {
        gClipboardManager.copyTextToClipboard(generator.password.text, false)
        generator.setSymbolHistory(symbolText())
        toast.show(qsTr("Copied to Clipboard"))
        saveHistory = true
        copied()
    }
    function handOver() {
        filled(launchType === LaunchType.edit ? generator.password.data : generator.password.text)
    }
    function fill() {
        saveHistory = false
        gPasswordHistoryModel.addHistory(generator.password, domain)
        generator.setSymbolHistory(symbolText())
        handOver()
    }
    function fillAndCopy() {
        saveHistory = false
        gPasswordHistoryModel.addHistory(generator.password, domain)
        generator.setSymbolHistory(symbolText())
        gClipboardManager.copyTextToClipboard(generator.password.text, false)
        fillTimer.start()
    }
    // A copied password that was neither filled nor recorded yet goes into the history.
    function recordCopied() {
        if (saveHistory) {
            gPasswordHistoryModel.addHistory(generator.password, domain)
            saveHistory = false
        }
    }
    function close() {
        recordCopied()
        closeRequested()
    }

    PwdGenerator {
        id: pwdGenerator
        onExcludeCharsChanged: randomControl.showExcludeChars(excludeChars)
    }
    Timer { id: fillTimer; interval: 200; onTriggered: page.handOver() }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton { objectName: "backButton"; text: qsTr("Back"); onClicked: page.close() }
            // In a narrow pane the title gives way to the buttons beside it.
            Label { objectName: "generatorTitle"; text: page.title; font.bold: true; elide: Text.ElideRight; Layout.fillWidth: true }
            ToolButton {
                objectName: "regenerateButton"
                text: qsTr("Generate")
                onClicked: page.generator.generatePassword()
            }
            ToolButton {
                objectName: "menuButton"
                text: "⋮"
                onClicked: menu.open()
                Menu {
                    id: menu
                    MenuItem {
                        objectName: "historyEntry"
                        text: qsTr("History")
                        onTriggered: if (page.pageStack) page.pageStack.push(historyPage, { canFill: LaunchType.fills(page.launchType) })
                    }
                    MenuItem { objectName: "resetItem"; text: qsTr("Reset"); onTriggered: page.generator.reset() }
                    MenuItem {
                        text: qsTr("Fill and Copy")
                        enabled: page.generator.generatedPasswordLength > 0 && LaunchType.fills(page.launchType)
                        onTriggered: page.fillAndCopy()
                    }
                }
            }
        }
    }

    Component {
        id: historyPage
        HistoryPage {
            onBackRequested: page.pageStack.pop()
            // A copy made before the history was cleared is not written back into it.
            onHistoryCleared: page.saveHistory = false
            onEntryChosen: {
                if (fill) {
                    page.filled(page.launchType === LaunchType.edit ? protectedPassword : page.plainOf(protectedPassword))
                } else {
                    gClipboardManager.copyTextToClipboard(page.plainOf(protectedPassword), false)
                    toast.show(qsTr("Copied to Clipboard"))
                }
            }
        }
    }

    Flickable {
        id: flick
        anchors.fill: parent
        contentHeight: column.height + 32
        clip: true
        focus: true
        Keys.onUpPressed: flick.contentY = Math.max(0, flick.contentY - 40)
        Keys.onDownPressed: flick.contentY = Math.min(Math.max(0, flick.contentHeight - flick.height), flick.contentY + 40)

        ColumnLayout {
            id: column
            x: 16; y: 16
            width: flick.width - 32
            spacing: 10

            PasswordResultControl {
                Layout.fillWidth: true
                generator: page.generator
                launchType: page.launchType
                onActionClicked: LaunchType.fills(page.launchType) ? page.fill() : page.copy()
            }
            SliderControl {
                objectName: "lengthSlider"
                Layout.fillWidth: true
                label: page.generator.isPronounceable
                       ? qsTr("Words") + " " + qsTr("(Length - %1)").arg(page.generator.generatedPasswordLength)
                       : qsTr("Length")
                from: page.generator.isPronounceable ? 2 : 4
                to: page.generator.isPronounceable ? 15 : 100
                value: page.generator.isPronounceable ? page.generator.words : page.generator.length
                onMoved: {
                    if (page.generator.isPronounceable)
                        page.generator.words = value
                    else
                        page.generator.length = value
                }
            }
            Switch {
                objectName: "pronounceableSwitch"
                text: qsTr("Pronounceable")
                checked: page.generator.isPronounceable
                onToggled: page.generator.isPronounceable = checked
            }
            Label { text: qsTr("Include"); font.bold: true }
            DicewareControl {
                Layout.fillWidth: true
                visible: page.generator.isPronounceable
                generator: page.generator
            }
            RandomControl {
                id: randomControl
                Layout.fillWidth: true
                visible: !page.generator.isPronounceable
                generator: page.generator
            }
        }
    }

    // At the foot of the page: a tool tip's own place is above its parent, over the header.
    ToolTip {
        id: toast
        objectName: "toast"
        timeout: 1500
        x: (parent.width - width) / 2
        y: parent.height - height - 16
        function show(text) { toast.text = text; toast.open() }
    }
}
