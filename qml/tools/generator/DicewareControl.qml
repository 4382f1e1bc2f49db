import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The passphrase settings: capitals, digits and the separator.
ColumnLayout {
    id: control
    property var generator: null

    Switch {
        objectName: "dicewareUppercase"
        text: qsTr("Uppercase")
        checked: control.generator ? control.generator.dicewareUppercase : false
        onToggled: control.generator.dicewareUppercase = checked
    }
    Switch {
        objectName: "dicewareDigits"
        text: qsTr("Digits")
        checked: control.generator ? control.generator.dicewareDigits : false
        onToggled: control.generator.dicewareDigits = checked
    }
    RowLayout {
        Label { text: qsTr("Separated By") }
        ComboBox {
            objectName: "separatorBox"
            Layout.fillWidth: true
            model: control.generator ? control.generator.separatorsModel : []
            currentIndex: control.generator ? control.generator.separatorIndex : -1
            onActivated: control.generator.separatorIndex = index
        }
    }
}
