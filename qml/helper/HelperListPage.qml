import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// The assistant's item list: the page's logins, recent items, favourites,
// cards and identities; a double click answers the browser that asked.
Item {
    id: page
    objectName: "listPage"
    property var listModel: cHelperListModel
    property var emptyInfo: listModel.emptyIndicatorInfo()
    // A pop-up with `launchType`, `domain`, open() and filled(password).
    property url generatorSource: "qrc:/qml/tools/generator/GeneratorPopup.qml"
    signal openDetail()
    signal openEditor()

    function showDetail(index) {
        cHelperDetailModel.handleItemSelected(page.listModel.getItem(index), page.listModel.clientUUID())
        page.openDetail()
    }

    // The generator for the page being filled; its password goes back through the list.
    function openGenerator() {
        generatorLoader.setSource(page.generatorSource,
                                  { launchType: 2, domain: page.listModel.getCurrentDomain() })
    }

    Connections {
        target: page.listModel
        function onReloadEmptyIndicator(searchActive) { page.emptyInfo = page.listModel.emptyIndicatorInfo() }
        function onShowPasswordGenerator() { page.openGenerator() }
    }

    Loader {
        id: generatorLoader
        objectName: "generatorLoader"
        onLoaded: item.open()
    }
    Connections {
        target: generatorLoader.item
        function onFilled(password) { page.listModel.fillPassword(password) }
        function onClosed() { generatorLoader.source = "" }
    }

    // A hide ends the list's request and its search, so the field starts empty next time.
    Connections {
        target: cHelperUiContext
        function onWindowVisibleChanged(visible) {
            if (visible)
                return
            searchBox.text = ""
            searchDelay.stop()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 6

        TextField {
            id: searchBox
            objectName: "searchBox"
            Layout.fillWidth: true
            placeholderText: qsTr("Search")
            onTextChanged: searchDelay.restart()
            Timer {
                id: searchDelay
                interval: 250
                onTriggered: page.listModel.handleSearchFieldTextChanged(searchBox.text)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: [
                    { label: qsTr("Home"), call: "showHomeItems" },
                    { label: qsTr("Favorites"), call: "showFavorites" },
                    { label: qsTr("Credit Cards"), call: "showCreditCards" },
                    { label: qsTr("Identities"), call: "showIdentities" }
                ]
                ToolButton {
                    objectName: "filter_" + modelData.call
                    text: modelData.label
                    font.pixelSize: 11
                    onClicked: page.listModel[modelData.call]()
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 4
            ToolButton {
                objectName: "generatorButton"
                text: qsTr("Generator")
                font.pixelSize: 11
                onClicked: page.openGenerator()
            }
            ToolButton {
                objectName: "saveWebformButton"
                text: qsTr("Save Form")
                font.pixelSize: 11
                enabled: page.listModel.saveWebformEnabled
                onClicked: page.listModel.manualSave()
            }
            ToolButton {
                objectName: "addNewButton"
                text: qsTr("Add New")
                font.pixelSize: 11
                onClicked: {
                    cHelperEditModel.showEditPageWithTemplate("login.default", "primary")
                    page.openEditor()
                }
            }
        }
        Label {
            objectName: "httpWarning"
            visible: page.listModel.isHttpOnly
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            color: "#b00020"
            text: qsTr("Logins entered on this insecure (HTTP) page could be compromised!")
        }
        Label {
            objectName: "frameNotice"
            visible: page.listModel.iFrameText.length > 0
            Layout.fillWidth: true
            wrapMode: Text.WordWrap
            text: page.listModel.iFrameText
        }
        ListView {
            id: list
            objectName: "itemList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: page.listModel.proxyModel
            delegate: ItemDelegate {
                objectName: "row" + index
                width: list.width
                highlighted: page.listModel.selectedIndex === index
                contentItem: Column {
                    Label {
                        text: model.title !== undefined ? model.title : ""
                        font.bold: true
                        textFormat: Text.PlainText
                    }
                    Label {
                        text: (model.subtitle !== undefined ? model.subtitle : "")
                              + (model.similar ? "  " + qsTr("(similar site)") : "")
                        textFormat: Text.PlainText
                        font.pixelSize: 11
                    }
                }
                onClicked: page.listModel.selectIndex(index)
                Keys.onReturnPressed: page.showDetail(index)
                ToolButton {
                    objectName: "detailButton" + index
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    text: "\u203A"
                    onClicked: page.showDetail(index)
                }
                // The fill hides the window; done on the double click's own
                // press, the hidden row would keep the mouse grab and, released
                // later by a list reset, leave itself on the window's redraw list.
                property bool fillOnRelease: false
                onDoubleClicked: fillOnRelease = true
                onCanceled: fillOnRelease = false
                onReleased: {
                    if (!fillOnRelease)
                        return
                    fillOnRelease = false
                    page.listModel.handleDoubleClicked(page.listModel.getItem(index))
                }
            }
            Column {
                anchors.centerIn: parent
                spacing: 8
                visible: list.count === 0 && !page.listModel.loading
                Image {
                    objectName: "emptyIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 96
                    height: 96
                    fillMode: Image.PreserveAspectFit
                    source: page.emptyInfo.icon !== undefined ? page.emptyInfo.icon : ""
                }
                Label {
                    objectName: "emptyText"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: page.emptyInfo.text !== undefined ? page.emptyInfo.text : ""
                }
            }
        }
    }
}
