import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the vault icon chooser.
Page {
    objectName: "StandInIconChooser"
    property int iconType: 0
    property string pageTitle: ""
    property bool canGoBack: false
    signal iconIndexSelected(string path, string name)
    signal customIconSelected(string path, string uuid)
    signal customIconDeleted(string uuid)
    signal backPressed()
}
