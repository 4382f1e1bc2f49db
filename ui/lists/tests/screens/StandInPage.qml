import QtQuick 2.9
import QtQuick.Controls 2.3

// A light page in place of the screens of other parts that the vault screens
// open: it takes their properties and offers their signals to the test.
Page {
    objectName: "StandInPage"
    property var pageStack: StackView.view
    property string identifier: ""
    property bool ignoreKeyfile: false
    property string description: ""
    property bool canGoBack: false
    property string error: ""
    property int iconType: 0
    property string vaultName: ""
    property string vaultIcon: ""
    property string createNewDescription: ""
    property string cloudName: ""
    property string vaultUUID: ""
    property bool haveKeyfile: false
    property string keyfilePath: ""

    signal result(bool isAuthenticated, string identifer)
    signal submitted(string name, string iconUUID)
    signal backPressed()
    signal vaultCreatedSucess(bool success, bool isRestored)
    signal restoredFromBackups(bool success)
    signal passwordChanged(bool success)
    signal iconIndexSelected(string path, string name)
    signal customIconSelected(string path, string uuid)
}
