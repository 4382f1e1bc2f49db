import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../../globals"
import "../vaults"

// The main page: the search box, the sort bar with the one-time-code
// countdown, type-to-select and the item list.
Page {
    id: root
    objectName: "MainPage"

    property int addPageWidth: 600
    signal showSidebar()

    readonly property alias searchField: searchField
    readonly property alias list: mainList
    readonly property alias tagEditor: tagEditor
    readonly property alias sortMenu: sortMenu
    readonly property alias sortLabel: sortLabel
    readonly property alias addToVault: addToVault
    readonly property alias alertHeader: alertHeader
    readonly property alias listHeader: listHeader
    readonly property alias totpCountdown: totpCountdown
    readonly property var sortNames: [qsTr("Title"), qsTr("URL"), qsTr("Created Time"), qsTr("Modified Time"),
                                      qsTr("Recently Used"), qsTr("Frequently Used")]
    property bool sortBarVisible: false

    function sendSearch() {
        gMainListModel.handleSearchFieldTextChanged(searchField.text)
        gSidebarModel.handleSearchFieldTextChanged(searchField.text, cPreferences.searchOptions)
    }

    function updateSortBar() {
        sortBarVisible = !gMainListModel.hideSortOptions && gMainListModel.proxyModel.rowCount() > 0
    }

    // The current time of the countdown; a test hands in its own.
    property var now: function () { return new Date() }

    function countdown() {
        const left = 30 - (now().getSeconds() % 30)
        totpCountdown.text = left
        totpCountdown.color = left <= 5 ? Theme.errorColor : "green"
    }

    // Enter or Return from anywhere but the list moves to the list, and picks
    // its first row when none is selected; otherwise the key goes on. The list
    // shows no current row but the selected ones, and keeps a current index of
    // its own after every reload, so only the selection tells.
    function focusListOnEnter(event) {
        if (mainList.listView.activeFocus)
            return
        mainList.shiftFocusToList()
        const view = mainList.listView
        if (view.count > 0 && gMainListModel.getSelectedIndexes().length === 0) {
            mainList.selectItem(0, true)
            event.accepted = true
        } else {
            event.accepted = false
        }
    }

    // The list's paging and menu keys act on the list while the search box
    // has the focus; the editing keys stay with the text.
    readonly property var forwardedKeys: [Qt.Key_PageUp, Qt.Key_PageDown, Qt.Key_Menu]

    function forwardToList(event) {
        if (forwardedKeys.indexOf(event.key) < 0)
            return
        mainList.processKeyPress(event.key, mainList.listView, mainList.itemHeight)
        event.accepted = true
    }

    Keys.onReturnPressed: focusListOnEnter(event)
    Keys.onEnterPressed: focusListOnEnter(event)

    Component.onCompleted: {
        searchField.forceActiveFocus()
        updateSortBar()
    }

    Connections {
        target: gMainListModel
        function onReloadEmptyIndicator() { root.updateSortBar() }
        function onHideSortOptionsChanged() { root.updateSortBar() }
        function onSelectedCountChanged(count) {
            gUIState.itemSelected = count > 0
            gUIState.multiSelected = count > 1
        }
    }
    Connections {
        target: gMainListModel.proxyModel
        function onRowsInserted() { root.updateSortBar() }
        function onRowsRemoved() { root.updateSortBar() }
        function onModelReset() { root.updateSortBar() }
    }
    Connections {
        target: gActions.findAction
        ignoreUnknownSignals: true
        function onTriggered() { searchField.forceActiveFocus() }
    }

    Timer {
        id: searchTimer
        objectName: "searchTimer"
        interval: 500
        onTriggered: root.sendSearch()
    }
    Timer {
        id: typedTimer
        interval: 250
        onTriggered: {
            const typed = typedText.text.trim()
            typedText.text = ""
            if (typed !== "")
                gMainListModel.setSelectionOnItemStartingWith(typed)
        }
    }
    Timer {
        interval: 1000
        repeat: true
        running: totpCountdown.visible
        onTriggered: root.countdown()
    }

    TagEditPopover { id: tagEditor }
    AddToVaultPopup {
        id: addToVault
        x: (root.width - width) / 2
        y: (root.height - height) / 3
    }

    // Printable keys that the list forwards; a short pause ends one look-up.
    TextInput {
        id: typedText
        objectName: "typedText"
        visible: false
        onTextChanged: {
            typedTimer.stop()
            if (text !== "")
                typedTimer.start()
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.margins: 6
            TextField {
                id: searchField
                objectName: "searchField"
                Layout.fillWidth: true
                selectByMouse: true
                placeholderText: cPreferences.searchOptions === KelvraEnum.SearchOption_Passwords
                                 ? qsTr("Search Passwords") : qsTr("Search")
                onTextChanged: searchTimer.restart()
                onActiveFocusChanged: activeFocus && text !== "" ? selectAll() : deselect()
                Keys.onTabPressed: mainList.shiftFocusToList()
                Keys.onDownPressed: mainList.shiftFocusToList()
                Keys.onPressed: root.forwardToList(event)
            }
            ToolButton {
                objectName: "searchOptionsButton"
                text: "\u2026"
                onClicked: searchMenu.popup()
                Menu {
                    id: searchMenu
                    Repeater {
                        model: [{ text: qsTr("Title"), value: KelvraEnum.SearchOption_TitleOnly },
                                { text: qsTr("Fields"), value: KelvraEnum.SearchOption_AllFields },
                                { text: qsTr("Passwords"), value: KelvraEnum.SearchOption_Passwords }]
                        MenuItem {
                            text: modelData.text
                            checkable: true
                            checked: cPreferences.searchOptions === modelData.value
                            onTriggered: {
                                cPreferences.searchOptions = modelData.value
                                root.sendSearch()
                            }
                        }
                    }
                }
            }
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "#20000000" }

        AlertHeader {
            id: alertHeader
            Layout.fillWidth: true
            Layout.margins: visible ? 6 : 0
        }
        MainListHeader {
            id: listHeader
            Layout.fillWidth: true
        }
        Rectangle { Layout.fillWidth: true; height: 1; color: "#20000000"; visible: listHeader.visible }

        RowLayout {
            objectName: "sortBar"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            visible: root.sortBarVisible
            Label {
                id: sortLabel
                objectName: "sortLabel"
                text: qsTr("Sort By") + ": " + (root.sortNames[cPreferences.sortType] || root.sortNames[0]) + " \u25BE"
                MouseArea { anchors.fill: parent; onClicked: sortMenu.popup() }
                Menu {
                    id: sortMenu
                    objectName: "sortMenu"
                    Repeater {
                        model: root.sortNames
                        MenuItem {
                            objectName: "sortEntry_" + index
                            text: modelData
                            checkable: true
                            checked: cPreferences.sortType === index
                            onTriggered: cPreferences.sortType = index
                        }
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Label {
                id: totpCountdown
                objectName: "totpCountdown"
                visible: gUIState.selectedGroup === KelvraEnum.SidebarSelection_TOTP
                onVisibleChanged: if (visible) root.countdown()
            }
        }

        MainList {
            id: mainList
            Layout.fillWidth: true
            Layout.fillHeight: true
            focus: true
            onShowTagEditor: {
                tagEditor.x = Math.max(0, where.x - root.x)
                tagEditor.y = Math.max(0, where.y - root.y)
                tagEditor.open()
            }
            onShowAddToVault: {
                addToVault.selectedItemsCount = count
                addToVault.open()
            }
            onUpPressed: {
                searchField.forceActiveFocus()
                if (searchField.text === "")
                    gMainListModel.deselectAll()
            }
            Keys.onPressed: {
                if (event.text.length === 1 && event.text >= " " && !(event.modifiers & Qt.ControlModifier)) {
                    if (!event.isAutoRepeat)
                        typedText.text += event.text
                    event.accepted = true
                }
            }
        }
    }
}
