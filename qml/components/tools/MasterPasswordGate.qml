import QtQuick 2.12

// The unlock screens' master-password page: the export and print pages run
// their action only after it reports success. A refusal keeps the page, which
// shows why; its back action leaves without running anything.
QtObject {
    id: gate
    property var stack: null
    readonly property string pageUrl: "qrc:/qml/components/authenticator/MPAuthenticatorPage.qml"
    property var component: Qt.createComponent(pageUrl, Component.PreferSynchronous)
    readonly property bool available: component.status === Component.Ready

    // Null when there is no such page: then nothing runs.
    function authenticator() {
        if (!available)
            return null
        return function (action) {
            const page = gate.stack.push(gate.component, {})
            if (!page || !page.result)
                return
            let done = false
            page.result.connect(function (isAuthenticated) {
                if (!isAuthenticated || done)
                    return
                done = true
                gate.stack.pop()
                action()
            })
        }
    }
}
