import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// Above the breached items while update checks, which bring the breach
// alerts, are switched off: a way to switch them on again.
ColumnLayout {
    id: root
    objectName: "breachedHeader"

    spacing: 6
    visible: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit
             && gSidebarModel.selectedUUID === "breached" && !cPreferences.updateCheckEnabled

    Label {
        text: qsTr("Alerts are disabled")
        font.bold: true
        Layout.fillWidth: true
    }
    Label {
        text: qsTr("Kelvra can notify you about breaches, only if the Alerts are enabled.")
        wrapMode: Text.Wrap
        Layout.fillWidth: true
    }
    Button {
        objectName: "enableAlertsButton"
        text: qsTr("Enable Alerts")
        onClicked: cPreferences.updateCheckEnabled = true
    }
}
