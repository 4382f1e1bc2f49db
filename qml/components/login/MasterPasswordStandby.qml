import QtQuick 2.12
import "../../globals/fontawesome.js" as FontAwesome

StandbyButton {
    objectName: "masterPasswordStandby"
    iconText: FontAwesome.loginicons.master_password
}
