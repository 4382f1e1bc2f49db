import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The random-password settings: classes, their counts, the symbol set and
// the ambiguity filter.
ColumnLayout {
    id: control
    property var generator: null
    property bool moreOptions: false
    readonly property bool ready: !!generator

    function uniqueCharacters(text) {
        let out = ""
        for (const c of text)
            if (out.indexOf(c) < 0)
                out += c
        return out
    }
    // The generator's symbol text shown in the editor.
    function showExcludeChars(text) { symbolsEditor.setText(text) }

    Switch {
        objectName: "randomUppercase"
        text: qsTr("Uppercase")
        checked: control.ready && control.generator.randomUppercase
        onToggled: control.generator.randomUppercase = checked
    }
    Switch {
        objectName: "randomDigits"
        text: qsTr("Digits")
        checked: control.ready && control.generator.randomDigits
        onToggled: control.generator.randomDigits = checked
    }
    Switch {
        objectName: "randomSymbols"
        text: qsTr("Symbols")
        checked: control.ready && control.generator.symbols
        onToggled: control.generator.symbols = checked
    }
    Button {
        objectName: "moreOptions"
        flat: true
        text: qsTr("More Options")
        onClicked: control.moreOptions = !control.moreOptions
    }
    ColumnLayout {
        visible: control.moreOptions
        Layout.fillWidth: true
        RowLayout {
            Label { text: qsTr("Using") }
            ComboBox {
                objectName: "countMode"
                model: control.ready ? control.generator.countToModel : []
                currentIndex: control.ready && control.generator.forceAll ? 1 : 0
                onActivated: control.generator.forceAll = index === 1
            }
        }
        SliderControl {
            Layout.fillWidth: true
            visible: control.ready && control.generator.randomUppercase
            label: qsTr("Uppercase"); from: 1; to: 25
            value: control.ready ? control.generator.uppercaseCount : 1
            onMoved: control.generator.uppercaseCount = value
        }
        SliderControl {
            Layout.fillWidth: true
            visible: control.ready && control.generator.randomDigits
            label: qsTr("Digits"); from: 1; to: 25
            value: control.ready ? control.generator.digitsCount : 1
            onMoved: control.generator.digitsCount = value
        }
        SliderControl {
            Layout.fillWidth: true
            visible: control.ready && control.generator.symbols
            label: qsTr("Symbols"); from: 1; to: 25
            value: control.ready ? control.generator.symbolsCount : 1
            onMoved: control.generator.symbolsCount = value
        }
        SymbolsEditor {
            id: symbolsEditor
            Layout.fillWidth: true
            visible: control.ready && control.generator.symbols
            generator: control.generator
            maximumLength: control.ready && control.generator.includeSymbols ? 100 : (control.ready ? control.generator.excludeLimit : 25)
            onEdited: control.generator.excludeChars = control.uniqueCharacters(text)
            Component.onCompleted: if (control.ready) setText(control.generator.excludeChars)
        }
        Switch {
            objectName: "ambiguousCharacters"
            text: qsTr("Ambiguous Characters")
            checked: control.ready && !control.generator.noAmbiguity
            onToggled: control.generator.noAmbiguity = !checked
        }
    }
}
