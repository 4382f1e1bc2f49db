import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "PwnedTexts.js" as Texts

// Checks one password field against the breach range service.
Page {
    id: page
    objectName: "PwnedSinglePage"
    title: qsTr("Check If Compromised")
    property string itemUUID: ""
    property string vaultUUID: ""
    property string fieldUID: ""
    property string resultText: ""
    property bool resultGood: false
    property bool failed: false
    readonly property alias handler: pwned
    signal checkAllRequested()
    signal done()

    PwnedHandler {
        id: pwned
        itemUUID: page.itemUUID
        itemVaultUUID: page.vaultUUID
        fieldUUID: page.fieldUID
        Component.onCompleted: setPwnedHandler()
        onCheckSinglePwnedPasswordFinished: {
            // A refused check answers with the core's reply, which carries no "error" flag.
            page.failed = singleErrorOccured
            if (page.failed) {
                page.resultText = Texts.errorText(resultObject)
                return
            }
            const count = resultObject.pwnedPasswordCount
            page.resultGood = resultObject.isPasswordPwned !== true && !(count > 0)
            page.resultText = page.resultGood ? qsTr("Password was not found in any data breaches.")
                            : (count !== undefined ? qsTr("Password has been found %1 times in data breaches and must never be used.").arg(count)
                                                   : qsTr("Password has been found in data breaches and must never be used."))
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        PwnedNotice { Layout.fillWidth: true; checkerType: pwned.handlerUsed }
        BusyIndicator { visible: pwned.singleRunning; running: visible }
        Label {
            objectName: "resultText"
            // The service's message is shown as it came, never as markup.
            textFormat: Text.PlainText
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: page.resultText !== ""
            text: page.resultText
            color: page.failed ? "#E30601" : (page.resultGood ? "#24AA4D" : "#E30601")
        }
        RowLayout {
            Button {
                objectName: "continueButton"
                text: page.failed ? qsTr("Retry") : qsTr("Continue")
                enabled: !pwned.singleRunning
                onClicked: pwned.checkPwnedPassword()
            }
            Button { objectName: "checkAllButton"; text: qsTr("Check All"); onClicked: page.checkAllRequested() }
            Button { objectName: "doneButton"; text: qsTr("Done"); onClicked: page.done() }
        }
        Item { Layout.fillHeight: true }
    }
}
