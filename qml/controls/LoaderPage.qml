import QtQuick 2.9
import QtQuick.Controls 2.3

// A page whose content comes from a file.
KelvraPage {
    id: page

    property string source: ""
    readonly property alias loader: loader

    Loader {
        id: loader
        anchors.fill: parent
        source: page.source
        onLoaded: {
            if (item.showTitlebar !== undefined)
                item.showTitlebar = true
        }
    }
}
