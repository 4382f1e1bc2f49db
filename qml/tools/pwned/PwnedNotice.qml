import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals"
import "../../globals/links.js" as LinkText

// Which service the check talks to, with a link to its help page.
ColumnLayout {
    id: notice
    property string checkerType: "HIBP"
    readonly property string serviceName: checkerType === "VOLPRAX" ? "Volprax" : "Have I Been Pwned"
    readonly property string helpUrl: Links.compromisedPasswordHelp

    Label {
        Layout.fillWidth: true
        wrapMode: Text.WordWrap
        text: qsTr("Kelvra will connect securely to %1 to check the items of your vault for compromised passwords.").arg(notice.serviceName)
    }
    Label {
        objectName: "learnMore"
        text: "<a href=\"%1\">%2</a>".arg(notice.helpUrl).arg(qsTr("Learn more"))
        onLinkActivated: {
            if (!gUtilityWorker.openUrl(link))
                LinkText.tellUnopened(link)
        }
    }
}
