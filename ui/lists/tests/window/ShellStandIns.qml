import QtQuick 2.9
import Kelvra 1.0

// What the main page stack binds to beyond the list and item models: the main
// window, alerts, shares and printing, as quiet stand-ins. Each property becomes
// the context property of its name; each names the program's object in its standsFor.
QtObject {
    property QtObject cMainWindow: QtObject {
        readonly property string standsFor: "cMainWindow"
        signal hideAllPopupsBeforeClosing()
        signal appDidChangedScreenParameters()
        function mainStackDepthChanged(depth) {}
        function closeAction() {}
        function minimizeAction() {}
        function zoomAction() {}
        function setVisible(visible) {}
    }
    property QtObject cAutolocker: QtObject {
        readonly property string standsFor: "cAutolocker"
        signal locknow()
        function appLocked() {}
    }
    property QtObject cTouchBar: QtObject {
        readonly property string standsFor: "cTouchBar"
    }
    property QtObject gClipboardManager: QtObject {
        readonly property string standsFor: "gClipboardManager"
        function clearTextFromClipbard() {}
    }
    property QtObject gAlertsManager: QtObject {
        readonly property string standsFor: "gAlertsManager"
        property string title: ""
        property string brief: ""
        property string name: ""
        property string data: ""
        property string size: "small"
        property string leftButtonText: ""
        property string rightButtonText: ""
        property string tag: ""
        property bool hasAlert: false
        signal newNotification()
        signal hideNotification()
        function showCurrentAlert() {}
        function removeCurrentAlert() {}
        function sendDataToCore(type, _data) {}
    }
    property QtObject gShareImporter: QtObject {
        readonly property string standsFor: "gShareImporter"
        property int state: KelvraEnum.ShareImporterStateNone
        property bool hasFoundOnClipboard: false
        function discardCurrentItem() {}
    }
    property QtObject gExtensionHandler: QtObject {
        readonly property string standsFor: "gExtensionHandler"
        property bool openFromExtention: false
        signal browserConnectingOnDisabledExtention()
    }
    property QtObject gPrintModel: QtObject {
        readonly property string standsFor: "gPrintModel"
        signal printerNotAvailable()
        signal printAccepted()
        signal printingFailed()
    }
}
