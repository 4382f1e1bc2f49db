import QtQuick 2.9

// The main window as the pages on its stack see it: it asks them to close their pop-ups.
QtObject {
    readonly property string standsFor: "cMainWindow"
    signal hideAllPopupsBeforeClosing()
}
