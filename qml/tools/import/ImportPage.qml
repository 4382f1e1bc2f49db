import QtQuick 2.12
import QtQuick.Controls 2.3

// The import screens: the source list, the file chooser and the vault choice.
Page {
    id: importPage
    objectName: "ImportPage"

    signal closeRequested()

    // Escape steps back like each page's Back and leaves from the source list,
    // but never under a running import.
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: {
        const page = stack.currentItem
        if (page.importer && page.importer.running)
            return
        if (stack.depth > 1)
            page.backRequested()
        else
            importPage.closeRequested()
    }

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: PassManagerList {
            onSourceChosen: stack.push(fileChooser, { source: source })
            onCloseRequested: importPage.closeRequested()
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
