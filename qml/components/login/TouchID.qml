import QtQuick 2.12
import "../../globals/fontawesome.js" as FontAwesome

// The Touch ID prompt; no authenticator of this platform names it.
Hello {
    objectName: "touchIdScreen"
    iconText: FontAwesome.loginicons.touch_id
}
