import QtQuick 2.9
import QtQuick.Controls 2.3

// A screen of another subsystem, reduced to the properties and signals the
// shell passes and answers; each stand-in declares those of its own page.
Page {
    readonly property var standInOnly: ["stubName"]
    property string stubName: ""
}
