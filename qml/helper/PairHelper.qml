import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The PIN that the browser shows, one digit per field; the last digit confirms it.
Item {
    id: page
    objectName: "pairPage"
    readonly property int digits: handler.pinDigits
    property var handler: cPairingHandler

    function passcode() {
        var code = ""
        for (var i = 0; i < digitRow.count; ++i)
            code += digitRow.itemAt(i).text
        return code
    }
    function submitIfComplete() {
        var code = passcode()
        if (code.length === digits)
            handler.handlePairCode(code)
    }
    function clear() {
        for (var i = 0; i < digitRow.count; ++i)
            digitRow.itemAt(i).text = ""
        if (digitRow.count > 0)
            digitRow.itemAt(0).forceActiveFocus()
    }

    Component.onCompleted: clear()
    Connections {
        target: page.handler
        function onBrowserNameChanged(name) { page.clear() }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        Label {
            objectName: "pairTitle"
            text: qsTr("Authenticate Browser")
            font.pixelSize: 18
            font.bold: true
        }
        Label {
            objectName: "browserPath"
            Layout.fillWidth: true
            text: page.handler.browserPath
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
        }
        Label {
            objectName: "pairText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            text: qsTr("Please enter the passcode visible on the \"%1\" browser to establish connection.")
                  .arg(page.handler.browserName)
        }
        Row {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Repeater {
                id: digitRow
                model: page.digits
                TextField {
                    objectName: "digit" + index
                    width: 44
                    horizontalAlignment: TextInput.AlignHCenter
                    font.pixelSize: 20
                    maximumLength: 1
                    inputMethodHints: Qt.ImhDigitsOnly
                    validator: RegExpValidator { regExp: /[0-9]/ }
                    onTextEdited: {
                        if (text.length === 1 && index + 1 < digitRow.count)
                            digitRow.itemAt(index + 1).forceActiveFocus()
                        page.submitIfComplete()
                    }
                    Keys.onPressed: {
                        if (event.key === Qt.Key_Backspace && text.length === 0 && index > 0) {
                            var previous = digitRow.itemAt(index - 1)
                            previous.text = ""
                            previous.forceActiveFocus()
                            event.accepted = true
                        }
                    }
                }
            }
        }
        Item { Layout.fillHeight: true }
        Button {
            objectName: "pairCancel"
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Cancel")
            onClicked: page.handler.handlePairUserCancelled()
        }
    }
}
