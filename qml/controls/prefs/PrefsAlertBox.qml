import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import KelvraStyle 1.0
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../globals/links.js" as LinkText
import ".."

// The shown item's security finding, at the top of the item page.
Rectangle {
    id: root

    property int priority: -1
    property string iconSource: ""
    property bool showAuditAlert: false
    property alias title: titleLabel.text
    property alias message: messageLabel.text

    readonly property var groupPriority: ({ "pwned": 1, "breached": 2, "weak": 3, "identical": 4, "expired": 5,
                                            "expiring-soon": 6 })

    width: parent ? parent.width : implicitWidth
    implicitHeight: row.implicitHeight + 10
    visible: false
    radius: KelvraStyle.style === "Fusion" ? 5 : 0
    color: "transparent"

    function linked(sentence, address) {
        return "%1 %2".arg(sentence).arg(LinkText.anchor(address, qsTr("Learn more"), Theme.textcolor))
    }

    function inTrashOrArchive() {
        const uuid = gSidebarModel.selectedUUID
        return uuid === "trash" || uuid === "archived"
    }

    function setPriorityForAlertBox() {
        if (inTrashOrArchive())
            return
        visible = false
        priority = 0
        if (gSidebarModel.selectedType !== KelvraEnum.SidebarSelection_Audit) {
            showAuditAlert = false
            priority = gDetailModel.showAlertPriority()
            setAlertBox()
            return
        }
        const group = gSidebarModel.selectedUUID
        showAuditAlert = gDetailModel.shouldShowAlertForAuditType(group)
        if (!showAuditAlert)
            return
        priority = groupPriority[group] !== undefined ? groupPriority[group] : 7
        setAlertBox()
    }

    function setAlertBox() {
        const icons = FontAwesome.alretIcons
        switch (priority) {
        case 1:
            iconSource = icons.pwned
            color = "#ff453a"
            title = qsTr("Compromised Password")
            message = linked(qsTr("This account uses a compromised, unsafe password."), Links.compromisedPasswordHelp)
            break
        case 2:
            iconSource = icons.breached
            color = "#ff3b30"
            title = qsTr("Breached Website")
            message = linked(qsTr("This account may have been compromised in a recent data breach. You should change the password immediately."),
                             gDetailModel.breachLearnMoreLink())
            break
        case 3:
            iconSource = icons.weak
            color = "#ff9500"
            title = qsTr("Weak Password")
            message = qsTr("The password for this account is not strong enough to be secure.")
            break
        case 4:
            iconSource = icons.identical
            color = "#ff9500"
            title = qsTr("Identical Password")
            message = gUIState.multipleVaults && gVaultModel.activeVaultUUID === "all"
                    ? qsTr("This password has been used for multiple items.")
                    : qsTr("This password has been used for multiple items in this vault.")
            break
        case 5:
            iconSource = icons.expired
            color = Theme.auditExpireColor
            title = gDetailModel.expiredCreditCard() ? qsTr("Expired Card") : qsTr("Expired Password")
            message = gDetailModel.expiredCreditCard() ? qsTr("This card has been expired.")
                                                       : qsTr("The password on this account has expired.")
            break
        case 6: {
            iconSource = icons.expired
            color = Theme.auditExpireColor
            title = qsTr("Expiring Password")
            const days = gDetailModel.passwordExpiringRemainingDays()
            message = days === 1 ? qsTr("This password will expire tomorrow.")
                                 : qsTr("This password will expire in %1 days.").arg(days)
            break
        }
        default:
            visible = false
            return
        }
        visible = gUIState.itemVisible && priority >= 1 && priority <= 6
    }

    Component.onCompleted: setPriorityForAlertBox()

    Connections {
        target: gDetailModel
        function onReload() { root.setPriorityForAlertBox() }
    }
    Connections {
        target: gUIState
        function onItemVisibleChanged() {
            if (!gUIState.itemVisible)
                root.visible = false
        }
    }

    // Positioned by hand: wrapped labels in layouts size each other's height and width in a loop.
    Item {
        id: row
        width: parent.width
        implicitHeight: Math.max(48, texts.y + texts.implicitHeight)
        Item {
            width: 48
            height: 48
            FontImage {
                anchors.horizontalCenter: parent.horizontalCenter
                anchors.top: parent.top
                anchors.topMargin: 10
                iconText: root.iconSource
                iconColor: "white"
                iconSize: 20
            }
        }
        Column {
            id: texts
            x: 48
            y: 8
            width: row.width - 48
            spacing: 0
            Label {
                id: titleLabel
                objectName: "alertTitle"
                width: parent.width
                color: "white"
                font.bold: true
                wrapMode: Text.WrapAnywhere
            }
            Item { width: 1; height: 4 }
            Label {
                id: messageLabel
                objectName: "alertMessage"
                width: parent.width
                color: "white"
                wrapMode: Text.WrapAnywhere
                textFormat: Text.RichText
                onLinkActivated: LinkText.openExternal(link)
                PrefsLinkHandler {}
            }
        }
    }
}
