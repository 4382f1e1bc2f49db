import QtQuick 2.9
import QtQuick.Controls 2.3

// A screen of another subsystem, reduced to the properties and signals the
// shell passes and answers.
Page {
    property string stubName: ""
    property bool isFirstTime: false
    property string openSetting: ""
    property string vaultUUID: ""
    property int setSyncCloudId: 0
    property string pageTitle: ""
    property string brief: ""
    property string description: ""
    property string tag: ""
    signal setupDone(var success, var isRestored)
    signal result(var success)
    signal pagePushed(var page)
    signal hideDetail()
}
