import QtQuick.Controls 2.3

// Stands in for the quick set-up offered after the first vault.
Popup {
    objectName: "QuickSetupPopup"
    property bool isRestored: false
}
