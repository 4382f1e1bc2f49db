import QtQuick 2.9
import QtQuick.Controls 2.3

// The primary vault's sync section on a page stack, as a vault's settings show it.
StackView {
    id: stack
    objectName: "syncStack"
    initialItem: Page {
        objectName: "syncSectionPage"
        Loader {
            objectName: "sectionLoader"
            x: 24
            y: 24
            width: parent.width - 48
            source: "qrc:/qml/components/setup/sync/SyncLayout.qml"
            onLoaded: {
                item.pageStack = stack
                item.vaultUUID = "primary"
            }
        }
    }
}
