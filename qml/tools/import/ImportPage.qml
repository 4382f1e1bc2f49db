import QtQuick 2.12
import QtQuick.Controls 2.3

// The import screens: the source list, the file chooser and the vault choice.
Page {
    id: importPage
    objectName: "ImportPage"

    signal closeRequested()

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: PassManagerList {
            onSourceChosen: stack.push(fileChooser, { source: source })
        }
    }

    Component {
        id: fileChooser
        FileChooser {
            onDocumentRead: stack.push(readyPage, { importer: importer, itemsCount: itemsCount, sourceName: source.name })
            onBackRequested: stack.pop()
        }
    }

    Component {
        id: readyPage
        ImportFilePage {
            onDone: {
                stack.pop(null)
                importPage.closeRequested()
            }
            onBackRequested: stack.pop()
        }
    }
}
