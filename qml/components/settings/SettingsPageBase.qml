import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../controls/prefs"
import "../../globals/fontawesome.js" as FontAwesome

// A page of the settings panel: a title bar and a scrolling column of boxes.
KelvraPage {
    id: page

    property string pageTitle: ""
    property bool canGoBack: true
    // False hides the title bar's back icon altogether.
    property bool backShown: true
    default property alias boxes: column.data
    readonly property alias column: column

    header: Titlebar {
        objectName: "titlebar"
        title: page.pageTitle
        backEnable: page.canGoBack
        backIcon: !page.backShown ? "" : page.pageStack && page.pageStack.depth > 1 ? FontAwesome.tool.back
                                                                                    : FontAwesome.tool.close
        onBackPressed: page.goBack()
    }

    function goBack() {
        if (!canGoBack)
            return
        backPressed()
        if (pageStack && pageStack.depth > 1)
            pageStack.pop()
    }

    Keys.onEscapePressed: goBack()

    Flickable {
        id: flick
        anchors.fill: parent
        clip: true
        ColumnLayout {
            id: column
            width: flick.width - 20
            x: 10
            y: 10
            spacing: 12
            // Set, not bound: the column's height follows its width, which follows the view.
            onImplicitHeightChanged: flick.contentHeight = implicitHeight + 20
        }
    }
}
