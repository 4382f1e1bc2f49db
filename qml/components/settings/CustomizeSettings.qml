import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../controls/prefs"
import "../../globals"
import "../../screens.js" as Screens

// Theme, display and the management of categories and templates.
SettingsPageBase {
    id: page
    objectName: "customizeSettings"
    pageTitle: qsTr("Customize")

    property int openedTheme: 0
    property string iconStatus: ""

    signal manageCategories()
    signal manageTemplates()

    // The management screens belong to the item screens; they open once registered there.
    function screenExists(name) { return Screens.paths[name] !== undefined }
    function openScreen(name, title) {
        if (screenExists(name))
            pageStack.push(Qt.resolvedUrl("ScreenPage.qml"), {screenName: name, pageTitle: title})
    }

    Component.onCompleted: {
        openedTheme = cPreferences.appTheme
        if (cSecurePreferences.useFavIcon)
            cFaviconHandler.getFavIconStatus()
    }

    Label { text: qsTr("Theme"); font.bold: true }
    PrefsComboBox {
        id: themeBox
        objectName: "themeBox"
        model: [qsTr("Classic"), qsTr("Modern")]
        currentIndex: cPreferences.appTheme
        onActivated: {
            if (index !== cPreferences.appTheme)
                cPreferences.appTheme = index
        }
    }
    Label {
        objectName: "restartComment"
        visible: themeBox.currentIndex !== page.openedTheme
        text: qsTr("You must restart Kelvra for these changes to take effect.")
    }
    SettingsCheckbox {
        objectName: "useDarkTheme"
        text: qsTr("Use Dark Theme")
        visible: page.openedTheme === 1
        target: cPreferences
        key: "useDarkTheme"
    }
    SettingsCheckbox {
        objectName: "showMenuBar"
        text: qsTr("Show Menu bar")
        visible: cPreferences.appTheme === 0
        target: cPreferences
        key: "showMenuBar"
    }

    Label { text: qsTr("Display"); font.bold: true }
    RowLayout {
        Layout.fillWidth: true
        SettingsCheckbox {
            id: countBox
            objectName: "showCountInSidebar"
            text: qsTr("Show Items Count in Sidebar")
            target: cPreferences
            key: "showCountInSidebar"
        }
        BusyIndicator {
            id: countBusy
            objectName: "countBusy"
            running: false
            visible: running
            implicitWidth: 20
            implicitHeight: 20
        }
    }
    Connections {
        target: gSidebarModel
        function onFetchingCount(inProgress) {
            countBox.enabled = !inProgress
            countBusy.running = inProgress
        }
    }
    SettingsCheckbox {
        objectName: "showSubtitle"
        text: qsTr("Show Subtitles")
        target: cPreferences
        key: "showSubtitle"
    }
    SettingsCheckbox {
        objectName: "showOld"
        text: qsTr("Show Old Passwords")
        target: cPreferences
        key: "showOld"
    }
    // Only the Linux desktop edition: Linux takes the Windows branch here, and
    // the portable edition never shows it.
    SettingsCheckbox {
        objectName: "enableGrayTrayIcon"
        text: qsTr("Use dark tray icon")
        visible: !Platform.windows && !Platform.mac && !cVersionInfo.isPortable
        target: cPreferences
        key: "enableGrayTrayIcon"
    }
    // Checking asks first; unchecking needs no confirmation.
    PrefsCheckbox {
        id: iconsBox
        objectName: "useFavIcon"
        text: qsTr("Use Website Icons")
        summary: qsTr(" Enabling this will automatically download and set website icons for items. %1").arg(
                     "<a href=\"" + Links.linkHost + "/help/website-icons" + "\">" + qsTr("Learn more") + "</a>")
        checked: cSecurePreferences.useFavIcon
        onToggled: {
            if (checkBox.checked)
                iconsConfirm.open()
            else
                write(false)
        }
        function write(value) {
            cSecurePreferences.useFavIcon = value
            checked = Qt.binding(function () { return cSecurePreferences.useFavIcon })
        }
    }
    property bool iconsMissing: false
    RowLayout {
        visible: cSecurePreferences.useFavIcon && page.iconStatus !== ""
        Layout.fillWidth: true
        Label {
            objectName: "iconStatus"
            text: page.iconStatus
            wrapMode: Text.WordWrap
            Layout.fillWidth: true
        }
        // Sites whose icon was not found are looked up again, all of them.
        Button {
            objectName: "retryIcons"
            visible: page.iconsMissing
            text: qsTr("Retry")
            onClicked: {
                const status = page.iconStatus
                page.iconStatus = ""
                page.iconsMissing = false
                // A look-up the core refused leaves the sites as they were, and the offer with them.
                if (cFaviconHandler.retryFavicons().success === true)
                    return
                page.iconStatus = status
                page.iconsMissing = true
            }
        }
    }
    Connections {
        target: cFaviconHandler
        function onFaviconFinished(result) {
            page.iconsMissing = result.notFound > 0
            if (result.total === 0 || result.downloaded === result.total)
                page.iconStatus = ""
            if (result.notFound > 0)
                page.iconStatus = qsTr("Icons not found for %1 sites.").arg(result.notFound)
        }
        function onFaviconErrorOccured() {
            page.iconsMissing = false
            page.iconStatus = qsTr("No internet connectivity. Kelvra will automatically set website icons when it connects to the internet.")
        }
    }
    Dialog {
        id: iconsConfirm
        objectName: "iconsConfirm"
        title: qsTr("Website icons")
        modal: true
        anchors.centerIn: parent
        Label {
            width: 300
            wrapMode: Text.WordWrap
            text: qsTr("Kelvra anonymously sends all the saved URL domains to our server to fetch the corresponding website icons. %1").arg(
                      "<a href=\"" + Links.linkHost + "/help/website-icons" + "\">" + qsTr("Learn more") + "</a>")
        }
        footer: DialogButtonBox {
            Button { objectName: "iconsContinue"; text: qsTr("Continue"); DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole }
            Button { objectName: "iconsCancel"; text: qsTr("Cancel"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
        }
        onAccepted: iconsBox.write(true)
        onRejected: iconsBox.write(cSecurePreferences.useFavIcon)
    }

    Label { text: qsTr("Manage"); font.bold: true }
    Label { text: qsTr("Customize categories and templates in vaults.") }
    RowLayout {
        Button {
            objectName: "categoriesButton"
            text: qsTr("Categories")
            enabled: page.screenExists("CategoryManagement")
            onClicked: {
                page.manageCategories()
                page.openScreen("CategoryManagement", text)
            }
        }
        Button {
            objectName: "templatesButton"
            text: qsTr("Templates")
            enabled: page.screenExists("TemplateManagement")
            onClicked: {
                page.manageTemplates()
                page.openScreen("TemplateManagement", text)
            }
        }
    }
}
