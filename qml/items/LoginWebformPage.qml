import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The editor's page for the item's saved login form: the web fields the browser
// captured can be edited or removed, inputs can be dropped from the form mapping,
// and the whole form can be deleted. Changes reach the core on Save; a refusal is shown.
Pane {
    id: page

    property var detailModel: gDetailModel
    property var webFields: []
    property var formRows: []
    property string errorText: ""

    signal done()

    function refresh() {
        if (!detailModel)
            return
        var extras = []
        for (var i = 0; i < detailModel.webFieldsModel.rowCount(); ++i)
            extras.push(detailModel.webFieldsModel.get(i))
        webFields = extras
        var inputs = []
        if (detailModel.webformExists)
            for (var k = 0; k < detailModel.webformModel.rowCount(); ++k)
                inputs.push(detailModel.webformModel.get(k))
        formRows = inputs
        errorText = ""
    }

    // Typed text becomes protected text before it reaches the web-field model.
    function storeValue(index, text) {
        crypto.setText(text)
        detailModel.webFieldsModel.setValue(index, crypto.data)
        crypto.setText("")
    }

    function save() {
        var fieldsSaved = webFieldsSaveNeeded ? detailModel.webFieldsModel.saveAction() : true
        var formSaved = true
        if (detailModel.webformExists) {
            detailModel.webformModel.modifyWebFormData()
            formSaved = detailModel.webformModel.saveAction()
        }
        if (!fieldsSaved || !formSaved) {
            errorText = !fieldsSaved ? qsTr("The web fields could not be saved.")
                                     : qsTr("The web form could not be saved.")
            return false
        }
        detailModel.refreshWebForm()
        done()
        return true
    }

    // A refusal reloads nothing: the core still holds the form, and the rows removed
    // and values typed so far stay for the next Save.
    function deleteForm() {
        if (!detailModel.webformModel.deleteWebformData()) {
            errorText = qsTr("The web form could not be deleted.")
            return false
        }
        detailModel.refreshWebForm()
        done()
        return true
    }

    // Web fields are sent only when the item had some to begin with.
    property bool webFieldsSaveNeeded: false
    onVisibleChanged: if (visible) { refresh(); webFieldsSaveNeeded = webFields.length > 0 }
    Component.onCompleted: refresh()

    SecureText { id: crypto }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6

        Label { objectName: "webformTitle"; text: qsTr("Login Webform"); font.pixelSize: 20; font.bold: true }

        Label { text: qsTr("Additional Fields"); font.bold: true }
        Label {
            objectName: "noWebFields"
            visible: page.webFields.length === 0
            text: qsTr("No additional fields.")
            color: "#757575"
        }
        Repeater {
            model: page.webFields
            delegate: RowLayout {
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; text: modelData.label || ""; Layout.preferredWidth: 140 }
                TextField {
                    objectName: "webFieldEdit_" + (modelData.label || "")
                    echoMode: modelData.sensitive ? TextInput.Password : TextInput.Normal
                    Layout.fillWidth: true
                    Component.onCompleted: { shown.data = modelData.value || ""; text = shown.text; shown.setText("") }
                    onTextEdited: page.storeValue(index, text)
                    SecureText { id: shown }
                }
                Button {
                    objectName: "removeWebField_" + (modelData.label || "")
                    text: qsTr("Remove")
                    onClicked: { page.detailModel.webFieldsModel.remove(index); page.refresh() }
                }
            }
        }

        Label { text: qsTr("Form Mapping"); font.bold: true }
        Label {
            objectName: "noFormMapping"
            visible: page.formRows.length === 0
            text: qsTr("No saved form.")
            color: "#757575"
        }
        Repeater {
            model: page.formRows
            delegate: RowLayout {
                Layout.fillWidth: true
                Label {
                    textFormat: Text.PlainText
                    text: modelData.label !== "" ? modelData.label : qsTr("(unnamed input)")
                    Layout.preferredWidth: 140
                }
                Label {
                    objectName: "formMapping_" + modelData.label
                    textFormat: Text.PlainText
                    text: modelData.type === "checkbox"
                          ? (modelData.value === true ? qsTr("Ticked") : qsTr("Not ticked"))
                          : modelData.value === undefined || modelData.value === null
                            || modelData.value >= modelData.itemFields.length
                            ? qsTr("Not mapped") : modelData.itemFields[modelData.value].label
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "removeFormInput_" + modelData.label
                    text: qsTr("Remove")
                    onClicked: { page.detailModel.webformModel.remove(index); page.refresh() }
                }
            }
        }

        Label {
            objectName: "webformError"
            visible: page.errorText !== ""
            text: page.errorText
            color: "#c62828"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        RowLayout {
            Button { objectName: "webformSaveButton"; text: qsTr("Save"); onClicked: page.save() }
            Button {
                objectName: "deleteWebformButton"
                text: qsTr("Delete Webform")
                enabled: !!page.detailModel && page.detailModel.webformExists
                onClicked: page.deleteForm()
            }
            Button { objectName: "webformBackButton"; text: qsTr("Back"); onClicked: page.done() }
        }

        Item { Layout.fillHeight: true }
    }
}
