import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"
import "../../screens.js" as Screens

// A screen of another area opened from the settings, under a title bar whose
// back action returns to the settings.
KelvraPage {
    id: page

    property string screenName: ""
    property string pageTitle: ""
    property var screenProperties: ({})
    readonly property alias screen: loader.item

    header: Titlebar {
        objectName: "titlebar"
        title: page.pageTitle
        onBackPressed: page.goBack()
    }

    function goBack() {
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    Keys.onEscapePressed: goBack()

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        // Without a screen name (a page made on its own) there is nothing to load.
        Component.onCompleted: if (page.screenName !== "") setSource(Screens.url(page.screenName), page.screenProperties)
    }
}
