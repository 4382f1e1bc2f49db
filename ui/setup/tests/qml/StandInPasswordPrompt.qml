import QtQuick 2.9

// Stands in for the password-mismatch prompt.
Item {
    objectName: "StandInPasswordPrompt"
    property string cloudDisplayText: ""
    property string userDisplayText: ""
    property string vaultUUID: ""
    property bool isKeyFileRequired: false
    property bool isLocalLatestPassword: false
    property bool isFirstSync: false
    signal result(bool authenticatedResult)
    signal backPressed()
}
