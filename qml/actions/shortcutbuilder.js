// The vault shortcuts Ctrl+0 to Ctrl+9; the importing sidebar rebuilds them
// whenever the vault count changes.

var shortcuts = []

function rebuildVaultShortcuts(parent, count) {
    for (let i = shortcuts.length - 1; i >= 0; --i) {
        if (shortcuts[i]) {
            shortcuts[i].sequence = ""
            shortcuts[i].destroy()
        }
    }
    shortcuts = []
    const component = Qt.createComponent("qrc:/qml/actions/VaultShortcut.qml")
    count = Math.min(count, 9)
    for (let j = 0; j <= count; ++j)
        shortcuts[j] = component.createObject(parent, { vaultIndex: j })
    return shortcuts
}
