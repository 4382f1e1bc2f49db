import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls"
import "../../controls/prefs"
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome
import "../../globals/links.js" as LinkText

// The program's name, version and links.
KelvraPage {
    id: page

    readonly property SystemPalette systemColors: SystemPalette { colorGroup: SystemPalette.Active }

    function showToast(title) {
        toast.title = title
        toast.open()
    }

    onPageActivated: gUIState.aboutVisible = true
    onPageDeactivated: gUIState.aboutVisible = false
    Keys.onEscapePressed: backPressed()

    header: Titlebar {
        title: qsTr("About")
        backIcon: cDeviceInfo.mode === "mobile" ? FontAwesome.tool.back : FontAwesome.tool.close
        onBackPressed: page.backPressed()
    }

    ColumnLayout {
        width: parent.width
        spacing: 0

        Item { implicitHeight: 10 }
        // A resource path takes no mask suffix; the icon's own shape is its mask.
        Image {
            objectName: "appIcon"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            sourceSize.width: 64
            sourceSize.height: 64
            source: "qrc" + cBranding.resourcePathForName(cVersionInfo.isPortable ? "windows/App_Portable.ico"
                                                                                   : "windows/App.ico")
        }
        Item { implicitHeight: 10 }
        Label {
            objectName: "appName"
            text: cVersionInfo.appname
            font.bold: true
            font.pointSize: BaseLabel.font.pointSize + 1
            Layout.alignment: Qt.AlignHCenter
        }
        TextEdit {
            objectName: "appVersion"
            text: cVersionInfo.appVersion + " (" + cVersionInfo.appBuildNumber + ")"
            readOnly: true
            selectByMouse: true
            font.bold: true
            font.pointSize: BaseLabel.font.pointSize
            color: page.systemColors.text
            selectionColor: page.systemColors.highlight
            selectedTextColor: page.systemColors.highlightedText
            Layout.alignment: Qt.AlignHCenter
        }
        Item { implicitHeight: 20 }
        Label {
            text: qsTr("Visit us")
            font.pointSize: BaseLabel.font.pointSize + 1
            Layout.alignment: Qt.AlignHCenter
        }
        Label {
            objectName: "webLink"
            textFormat: Text.RichText
            text: LinkText.anchor(Links.webSite, Links.webSite.replace("https://", ""), Theme.hyperlinkColor)
            Layout.alignment: Qt.AlignHCenter
            onLinkActivated: {
                page.showToast(qsTr("Opening the web site in your browser..."))
                LinkText.openExternal(link)
            }
            PrefsLinkHandler {}
        }
        Item { implicitHeight: 20 }
        PrefsButton {
            text: qsTr("Email us")
            Layout.alignment: Qt.AlignHCenter
            onClicked: gUtilityWorker.mailToSupport(Links.supportMail)
        }
        Item { implicitHeight: 25 }
        PrefsButton {
            objectName: "licensesButton"
            text: qsTr("Open Source Licenses")
            Layout.alignment: Qt.AlignHCenter
            onClicked: page.pageStack.push(licenseViewer)
        }
        Item { implicitHeight: 25 }
        Label {
            text: Links.legalNotice
            font.pointSize: BaseLabel.font.pointSize
            Layout.alignment: Qt.AlignHCenter
        }
        Item { implicitHeight: 5 }
    }

    Component {
        id: licenseViewer
        OpenSourceLicenseViewer {}
    }

    NotificationPopup {
        id: toast
        x: (page.width - width) / 2
        y: page.height - height - 50
    }
}
