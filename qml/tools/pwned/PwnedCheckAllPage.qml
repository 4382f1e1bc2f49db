import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "PwnedTexts.js" as Texts

// Checks the new passwords of a vault, or all of them, against the breach
// range service and reports how many were found.
Page {
    id: page
    objectName: "PwnedCheckAllPage"
    title: qsTr("Check If Compromised")
    property string vaultUUID: "primary"
    property var status: ({})
    property bool showResult: false
    property int breachedCount: 0
    property string errorText: ""
    readonly property alias handler: pwned
    readonly property int total: status.totalCount || 0
    readonly property int toCheck: status.toCheckCount || 0
    signal done()

    function start(scanAll) {
        pwned.setCheckAll(!scanAll)
        pwned.setScanAll(scanAll)
        pwned.setErrorOccurred(false)
        showResult = false
        errorText = ""
        breachedCount = 0
        pwned.checkQueuedPwnedPasswords(vaultUUID, scanAll)
    }
    function finish(result) {
        status = pwned.getLastPwnedStatus(vaultUUID)
        breachedCount = result && result.pwnedCount !== undefined ? result.pwnedCount : (status.pwnedCount || 0)
        showResult = true
    }

    PwnedHandler {
        id: pwned
        Component.onCompleted: {
            setPwnedHandler()
            page.status = getLastPwnedStatus(page.vaultUUID)
        }
        onCheckPwnedPasswordPartialFinished: {
            if (resultObject.error === true)
                page.errorText = Texts.errorText(resultObject)
            else
                page.finish(resultObject)
        }
        onCheckPwnedPasswordFinished: page.errorText = Texts.errorText(resultObject)
        onResultReceviedChanged: if (resultRecevied && !running && currentTotal === 0) page.finish(null)
        // A refused start or retry brings no result to read a message from.
        onErrorOccurredChanged: if (errorOccurred && page.errorText === "") page.errorText = Texts.errorText(null)
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 10
        Label { text: page.title; font.bold: true; font.pixelSize: 18 }
        PwnedNotice { Layout.fillWidth: true; checkerType: pwned.handlerUsed }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: qsTr("Note: The passwords checked in last 24-Hours will not be included in this search.")
        }
        Label {
            objectName: "statusText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: !pwned.running && !page.showResult
            text: page.toCheck > 0
                  ? qsTr("Total Passwords: %1\nPasswords checked in last 24-Hours: %2\nNew passwords available to check: %3")
                        .arg(page.total).arg(page.total - page.toCheck).arg(page.toCheck)
                  : qsTr("No new item is available to check.")
        }
        BusyIndicator { visible: pwned.running; running: visible }
        Label {
            objectName: "progressText"
            visible: pwned.running
            text: qsTr("%1 out of %2 passwords have been checked…").arg(pwned.currentChecked).arg(pwned.currentTotal)
        }
        Label { visible: page.showResult; text: qsTr("Result"); font.bold: true }
        Label {
            objectName: "resultText"
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            visible: page.showResult
            color: page.breachedCount > 0 ? "#E30601" : "#24AA4D"
            text: page.breachedCount > 0
                  ? (page.total === 1 ? qsTr("Total %1 out of %2 password have been found in the data breaches and must never be used.")
                                      : qsTr("Total %1 out of %2 passwords have been found in the data breaches and must never be used."))
                        .arg(page.breachedCount).arg(page.total)
                  : qsTr("No password was found in any data breach.")
        }
        Label {
            objectName: "errorText"
            // The service's message is shown as it came, never as markup.
            textFormat: Text.PlainText
            visible: page.errorText !== "" && !pwned.running
            color: "#E30601"
            text: page.errorText
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        RowLayout {
            Button {
                objectName: "continueButton"
                visible: !pwned.running && page.errorText === ""
                enabled: page.toCheck > 0
                text: qsTr("Continue")
                onClicked: page.start(false)
            }
            Button {
                objectName: "scanAllButton"
                visible: !pwned.running && page.errorText === ""
                text: qsTr("Scan All Passwords")
                onClicked: page.start(true)
            }
            Button {
                objectName: "retryButton"
                visible: page.errorText !== "" && !pwned.running
                text: qsTr("Retry")
                onClicked: { page.errorText = ""; pwned.retry() }
            }
            Button {
                objectName: "doneButton"
                text: qsTr("Done")
                onClicked: {
                    gSidebarModel.sidebarItemSelected(KelvraEnum.SidebarSelection_Audit, "pwned", "", qsTr("Compromised"))
                    page.done()
                }
            }
        }
        Item { Layout.fillHeight: true }
    }
}
