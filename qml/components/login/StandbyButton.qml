import QtQuick 2.12
import QtQuick.Controls 2.3
import "../../controls"
import "../../globals"

// The small round button that switches to the standby authenticator.
RoundButton {
    id: button

    property string iconText: ""

    implicitWidth: 44
    implicitHeight: 44
    focusPolicy: Qt.NoFocus
    onClicked: cLoginAuthManager.activateStandby()

    contentItem: FontImage {
        iconText: button.iconText
        iconSize: 22
        iconColor: Theme.textcolor
    }
}
