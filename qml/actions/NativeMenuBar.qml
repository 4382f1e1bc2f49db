import QtQuick 2.9
import Qt.labs.platform 1.1 as Platform
import "menubuilder.js" as MenuBuilder

// The platform's global menu bar with the same menus as the main page's.
Platform.MenuBar {
    id: bar

    NativeMenu { id: fileMenu; title: qsTr("File") }
    NativeMenu { id: editMenu; title: qsTr("Edit") }
    NativeMenu { id: viewMenu; title: qsTr("View") }
    NativeMenu { id: itemMenu; title: qsTr("Item") }
    NativeMenu { id: toolsMenu; title: qsTr("Tools") }
    NativeMenu { id: windowMenu; title: qsTr("Window") }
    NativeMenu { id: helpMenu; title: qsTr("Help") }

    Component.onCompleted: {
        MenuBuilder.buildFileMenu(fileMenu, false)
        MenuBuilder.buildEditMenu(editMenu)
        MenuBuilder.buildViewMenu(viewMenu)
        if (Qt.platform.os === "osx")
            viewMenu.addSeperator()
        MenuBuilder.buildItemMenu(itemMenu, false)
        MenuBuilder.buildToolsMenu(toolsMenu, false)
        MenuBuilder.buildWindowMenu(windowMenu)
        MenuBuilder.buildHelpMenu(helpMenu, false)
    }
}
