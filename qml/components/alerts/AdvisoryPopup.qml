import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../controls"

// The side panel with an advisory; its page reports it as read.
EdgePopup {
    id: popup
    objectName: "advisoryPopup"

    property string pageTitle: ""
    property string brief: ""
    property string description: ""
    property string tag: ""
    property bool pushed: false

    onPageActivated: {
        if (pushed)
            return
        pushed = true
        pageStack.push(advisoryPage, { pageTitle: pageTitle, brief: brief, description: description, tag: tag })
    }

    Connections {
        target: cMainWindow
        function onHideAllPopupsBeforeClosing() { popup.dismiss() }
    }

    StackView {
        id: pageStack
        objectName: "advisoryStack"
        anchors.fill: parent
        clip: true
    }

    Component {
        id: advisoryPage
        AdvisoryPage { onBackPressed: popup.dismiss() }
    }
}
