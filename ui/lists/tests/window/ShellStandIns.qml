import QtQuick 2.9
import Kelvra 1.0

// What the main page stack binds to beyond the list models: the main window,
// alerts, shares, printing and the item page's models of other parts, as
// quiet stand-ins. Each property becomes the context property of its name.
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
    property QtObject gDetailModel: QtObject {
        property bool favorite: false
        property bool showingPassword: false
        property int visiblePasswordCount: 0
        property string itemVaultUUID: "primary"
        signal showDetailPage(string uuid, string vaultUUID)
        signal contentCopiedToClipboard()
        function showDetail() {}
        function showEdit() {}
        function getUUID() { return "" }
        function setItemFav(fav) {}
    }
    property QtObject gEditModel: QtObject {
        signal reload()
        function showEditPageWithTemplate(templateType, vaultUUID) {}
        function showEditPageForDuplicate(uuid, vaultUUID) {}
    }
}
