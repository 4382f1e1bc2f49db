import QtQuick 2.9
import QtQuick.Controls 2.3
import "menubuilder.js" as MenuBuilder

// The menu bar of the main page, built from Qt Quick menus.
MenuBar {
    id: bar

    enabled: gUIState.mainVisible

    QmlMenu { id: fileMenu; objectName: "fileMenu"; title: qsTr("File") }
    QmlMenu { id: editMenu; objectName: "editMenu"; title: qsTr("Edit") }
    QmlMenu { id: viewMenu; objectName: "viewMenu"; title: qsTr("View") }
    QmlMenu { id: itemMenu; objectName: "itemMenu"; title: qsTr("Item") }
    QmlMenu { id: toolsMenu; objectName: "toolsMenu"; title: qsTr("Tools") }
    QmlMenu { id: windowMenu; objectName: "windowMenu"; title: qsTr("Window") }
    QmlMenu { id: helpMenu; objectName: "helpMenu"; title: qsTr("Help") }

    Component.onCompleted: {
        MenuBuilder.buildFileMenu(fileMenu, false)
        MenuBuilder.buildEditMenu(editMenu)
        MenuBuilder.buildViewMenu(viewMenu)
        MenuBuilder.buildItemMenu(itemMenu, false)
        MenuBuilder.buildToolsMenu(toolsMenu, false)
        MenuBuilder.buildWindowMenu(windowMenu)
        MenuBuilder.buildHelpMenu(helpMenu, false)
    }
}
