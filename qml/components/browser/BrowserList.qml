import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The browsers that asked to connect: paired ones and refused ones, each removable.
Page {
    id: page
    objectName: "browserListPage"
    title: qsTr("Review Browsers")
    property var browsers: gBrowserModel
    signal back()

    Keys.onEscapePressed: page.back()
    onBack: if (page.StackView.view && page.StackView.view.depth > 1) page.StackView.view.pop()

    // A refused browser's status counts its refusals below 0; below -2 the channel refuses it unasked.
    function statusText(status, username) {
        if (username !== undefined && username !== "")
            return qsTr("Authorized")
        if (status === undefined || status === -1)
            return qsTr("Rejected")
        if (status < -2)
            return qsTr("Blocked")
        var attempts = -status
        return attempts === 1 ? qsTr("%1 failed attempt").arg(attempts) : qsTr("%1 failed attempts").arg(attempts)
    }
    function statusColor(status, username) {
        if (username !== undefined && username !== "")
            return "#9CCC65"
        return status !== undefined && status < -2 ? "#dd2c2c" : "#FFC107"
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Here's the list of browsers requested to connect to Kelvra.")
            }
            ToolButton {
                objectName: "refreshBrowsers"
                text: "\u21BB"
                onClicked: page.browsers.refreshModel()
            }
        }
        ListView {
            id: list
            objectName: "browserList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.browsers
            delegate: RowLayout {
                width: list.width
                ColumnLayout {
                    Layout.fillWidth: true
                    Label { text: model.name !== undefined ? model.name : ""; textFormat: Text.PlainText; font.bold: true }
                    Label {
                        Layout.fillWidth: true
                        text: model.path !== undefined ? model.path : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font.pixelSize: 11
                    }
                    Label {
                        objectName: "browserStatus" + index
                        text: page.statusText(model.status, model.username)
                        color: page.statusColor(model.status, model.username)
                    }
                }
                Button {
                    objectName: "removeBrowser" + index
                    text: qsTr("Remove")
                    onClicked: {
                        if (model.username !== undefined && model.username !== "")
                            page.browsers.removePairedBrowser(model.path, model.username)
                        else
                            page.browsers.removeRejectedBrowser(model.path)
                    }
                }
            }
        }
    }
}
