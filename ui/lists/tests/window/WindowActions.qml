import "qrc:/qml/actions"

// The main window's actions. Change Category is on for a single row too: this
// window has no item page to tell the actions that the row's item is shown.
GlobalActions {
    changeCategoryAction.enabled: true
}
