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
    signal back()

    Keys.onEscapePressed: page.back()
    onBack: if (page.StackView.view && page.StackView.view.depth > 1) page.StackView.view.pop()

    function add() {
        var site = gUtilityWorker.getDomain(domainField.text.trim())
        if (site.length > 0 && page.sites.indexOf(site) < 0)
            page.secure.addDomaintoAutoSaveExclusionList(site)
        domainField.text = ""
    }
    function remove(site) {
        // Every occurrence goes, also ones written twice.
        while (page.sites.indexOf(site) >= 0)
            page.secure.removeDomainAutoSaveExclusionList(site)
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
