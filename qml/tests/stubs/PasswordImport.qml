import QtQuick 2.9

// The import controller of the tools screens.
Item {
    property string shortName: ""
    property string fileurl: ""
    property string error: ""
    property bool running: false
    property string selectedPwdManagerName: ""
    signal externalImportCompleted(var resultObject, int itemsCount)
    signal internalImportCompleted(bool success)
    function startExternalImport() {}
    function startInternalImport(vaultUUID) {}
    function cancelExternalImport() {}
}
