import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The sites for which no save is offered.
Page {
    id: page
    objectName: "skipDomainsPage"
    title: qsTr("Skip Domains")
    property var secure: cSecurePreferences
    readonly property var sites: secure.autosaveExclusionList.split(",").filter(function(s) { return s.length > 0 })
    property string errorText: ""
    signal back()

    Keys.onEscapePressed: page.back()
    onBack: if (page.StackView.view && page.StackView.view.depth > 1) page.StackView.view.pop()

    function copiesOf(site) { return page.sites.filter(function(s) { return s === site }).length }

    function add() {
        page.errorText = ""
        var site = gUtilityWorker.getDomain(domainField.text.trim())
        if (site.length > 0 && page.sites.indexOf(site) < 0) {
            page.secure.addDomaintoAutoSaveExclusionList(site)
            if (page.sites.indexOf(site) < 0)
                page.errorText = qsTr("%1 could not be added.").arg(site)
        }
        domainField.text = ""
    }
    function remove(site) {
        page.errorText = ""
        // Every occurrence goes, also ones written twice; a removal the store
        // refused leaves the list as it was, and the page says so.
        for (var left = copiesOf(site); left > 0; left = copiesOf(site)) {
            page.secure.removeDomainAutoSaveExclusionList(site)
            if (copiesOf(site) >= left) {
                page.errorText = qsTr("%1 could not be removed.").arg(site)
                return
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6
        Label { text: qsTr("Add the domains you want to Skip") }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: domainField
                objectName: "domainField"
                Layout.fillWidth: true
                placeholderText: "www.example.com"
                onTextEdited: text = text.replace(/^\s+/, "")
                Keys.onReturnPressed: page.add()
                Keys.onEnterPressed: page.add()
            }
            Button {
                objectName: "addDomain"
                text: "+"
                onClicked: page.add()
            }
        }
        Label {
            objectName: "skipError"
            visible: page.errorText !== ""
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: page.errorText
        }
        ListView {
            id: list
            objectName: "skipList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.sites
            delegate: RowLayout {
                width: list.width
                Label { Layout.fillWidth: true; text: modelData; textFormat: Text.PlainText }
                ToolButton {
                    objectName: "removeDomain" + index
                    text: "\u2715"
                    onClicked: page.remove(modelData)
                }
            }
        }
    }
}
