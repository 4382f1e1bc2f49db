import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The generator's history: masked entries with copy and, from the editor or
// the assistant, fill actions; cleared as a whole after a question.
Page {
    id: page
    objectName: "HistoryPage"
    title: qsTr("History")

    // Set when the generator was opened from the item editor or the assistant.
    property bool canFill: false
    property string failure: ""

    signal entryChosen(string protectedPassword, bool fill)
    signal historyCleared()
    signal backRequested()

    function reload() { entries.model = gPasswordHistoryModel.getHistory() }
    Component.onCompleted: reload()

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        RowLayout {
            Layout.fillWidth: true
            Button {
                objectName: "historyBackButton"
                text: qsTr("Back")
                enabled: !clearQuestion.visible
                onClicked: page.backRequested()
            }
            Label {
                Layout.fillWidth: true
                text: page.title
                font.bold: true
            }
            Button {
                objectName: "clearButton"
                text: qsTr("Clear")
                onClicked: {
                    page.failure = ""
                    clearQuestion.open()
                }
            }
        }
        Label {
            objectName: "historyFailure"
            visible: page.failure !== ""
            text: page.failure
            color: "#c62828"
        }
        ListView {
            id: entries
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            delegate: ItemDelegate {
                width: entries.width
                contentItem: RowLayout {
                    // In a narrow pane the texts give way, so that Copy and Fill stay in reach.
                    ColumnLayout {
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        Label { Layout.fillWidth: true; elide: Text.ElideRight; text: "••••••••" }
                        Label {
                            Layout.fillWidth: true
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                            text: modelData.domain !== "" ? modelData.domain + " · " + modelData.updateTime : modelData.updateTime
                        }
                    }
                    Button {
                        objectName: "copyButton"
                        text: qsTr("Copy")
                        onClicked: page.entryChosen(modelData.password, false)
                    }
                    Button {
                        objectName: "fillButton"
                        visible: page.canFill
                        text: qsTr("Fill")
                        onClicked: page.entryChosen(modelData.password, true)
                    }
                }
            }
        }
    }

    Dialog {
        id: clearQuestion
        objectName: "clearQuestion"
        anchors.centerIn: parent
        modal: true
        title: qsTr("Warning")
        Label { text: qsTr("Are you sure you want to clear history?") }
        footer: DialogButtonBox {
            Button {
                objectName: "clearContinue"
                text: qsTr("Continue")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
        onAccepted: {
            if (!gPasswordHistoryModel.clearHistory()) {
                page.failure = qsTr("The history could not be cleared.")
                return
            }
            page.historyCleared()
            page.backRequested()
        }
    }
}
