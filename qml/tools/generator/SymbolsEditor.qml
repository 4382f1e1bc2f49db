import QtQuick 2.14
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The symbol set of random passwords: left out (Exclude) or the only ones
// used (Include); ASCII punctuation only, with the recently used texts.
ColumnLayout {
    id: editor
    property var generator: null
    property int maximumLength: 25
    readonly property alias text: field.text
    signal edited(string text)

    function setText(text) { if (field.text !== text) field.text = text }

    RowLayout {
        ComboBox {
            objectName: "symbolsMode"
            model: [qsTr("Exclude"), qsTr("Include")]
            currentIndex: editor.generator && editor.generator.includeSymbols ? 1 : 0
            onActivated: editor.generator.includeSymbols = index === 1
        }
        TextField {
            id: field
            objectName: "symbolsField"
            Layout.fillWidth: true
            placeholderText: qsTr("(e.g. !@#$%^&*...)")
            maximumLength: editor.maximumLength
            validator: RegularExpressionValidator { regularExpression: /[!-\/:-@\[-`{-~]*/ }
            onTextEdited: editor.edited(text)
        }
        ComboBox {
            id: history
            objectName: "symbolsHistory"
            Layout.preferredWidth: 90
            model: editor.generator ? editor.generator.symbolsHistory : []
            displayText: qsTr("Recent")
            enabled: count > 0
            onActivated: {
                field.text = textAt(index)
                editor.edited(field.text)
            }
            Connections {
                target: cPrimaryVault
                function onStateChanged() { history.popup.close() }
            }
        }
    }
}
