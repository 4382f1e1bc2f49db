import QtQuick 2.9
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The header above the item list in the audit groups that need one: the
// breach alerts switched off, and the compromised-password check.
ColumnLayout {
    id: root
    objectName: "mainListHeader"

    readonly property bool inAudit: gSidebarModel.selectedType === KelvraEnum.SidebarSelection_Audit
    readonly property alias pwnedHeader: pwned
    readonly property alias breachedHeader: breached

    visible: inAudit && ((gSidebarModel.selectedUUID === "pwned" && pwned.shown)
                         || (gSidebarModel.selectedUUID === "breached" && !cPreferences.updateCheckEnabled))
    spacing: 0

    BreachedHeader {
        id: breached
        Layout.fillWidth: true
        Layout.margins: visible ? 6 : 0
    }
    PwnedHeader {
        id: pwned
        Layout.fillWidth: true
        Layout.margins: visible ? 6 : 0
    }
}
