import QtQuick 2.12

// The main list: one item selected of two listed.
QtObject {
    readonly property string standsFor: "gMainListModel"
    function getSelectedItemMetas() { return [{ uuid: "s-1" }] }
    function getItems() { return [{ uuid: "s-1" }, { uuid: "s-2" }] }
}
