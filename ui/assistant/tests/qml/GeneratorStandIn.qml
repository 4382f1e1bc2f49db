import QtQuick 2.9
import QtQuick.Controls 2.3

// Takes the generator's place on the list page: it records how it was opened
// and hands back a password when told.
Popup {
    objectName: "generatorStandIn"
    property int launchType: -1
    property string domain: ""
    signal filled(string password)
}
