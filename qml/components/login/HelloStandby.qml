import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../globals/fontawesome.js" as FontAwesome

StandbyButton {
    id: button
    objectName: "helloStandby"
    iconText: FontAwesome.loginicons.windows_hello

    Shortcut {
        sequence: "Ctrl+."
        enabled: button.enabled
        onActivated: cLoginAuthManager.activateStandby()
    }
}
