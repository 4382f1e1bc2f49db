import QtQuick 2.9
import Kelvra 1.0

// What the main page stack binds to beyond the list and item models: the main
// window, alerts, shares and printing, as quiet stand-ins. Each property becomes
// the context property of its name.
QtObject {
    property QtObject cMainWindow: QtObject {
        signal hideAllPopupsBeforeClosing()
        signal appDidChangedScreenParameters()
        function mainStackDepthChanged(depth) {}
        function closeAction() {}
        function minimizeAction() {}
        function zoomAction() {}
        function setVisible(visible) {}
    }
    property QtObject cAutolocker: QtObject {
        signal locknow()
        function appLocked() {}
    }
    property QtObject cTouchBar: QtObject {}
    property QtObject gClipboardManager: QtObject {
        function clearTextFromClipbard() {}
    }
    property QtObject gAlertsManager: QtObject {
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
        function sendDataToCore(type, data) {}
    }
    property QtObject gShareImporter: QtObject {
        property int state: KelvraEnum.ShareImporterStateNone
        property bool hasFoundOnClipboard: false
        function discardCurrentItem() {}
    }
    property QtObject gExtensionHandler: QtObject {
        property bool openFromExtention: false
        signal browserConnectingOnDisabledExtention()
    }
    property QtObject gPrintModel: QtObject {
        signal printerNotAvailable()
        signal printAccepted()
        signal printingFailed()
    }
}
