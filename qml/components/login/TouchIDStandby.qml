import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../globals/fontawesome.js" as FontAwesome

StandbyButton {
    id: button
    objectName: "touchIdStandby"
    iconText: FontAwesome.loginicons.touch_id

    Shortcut {
        sequence: "Ctrl+."
        enabled: button.enabled
        onActivated: cLoginAuthManager.activateStandby()
    }
}
