import QtQuick 2.9

// The list's back end while it loads and once it has nothing to show.
QtObject {
    readonly property string standsFor: "gMainListModel"
    readonly property var standInOnly: ["emptyIcon"]
    property string emptyIcon: "image://customicon/empty.png"
    property bool loading: true
    property QtObject proxyModel: ListModel {}
    signal reloadEmptyIndicator(bool searchActive)
    function emptyIndicatorInfo() { return { icon: emptyIcon, text: "Nothing in this tag" } }
    function getSelectedIndexes() { return [] }
    function getSelectedItemMetas() { return [] }
    function deselectAll() {}
    function selectIndex(index) {}
    function toggleSelection(index) {}
    function selectTill(from, to) {}
}
