import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "../../globals/links.js" as LinkText

// The settings of the browser extensions and of autofill. Every control reads
// and writes a preference; the browsers that asked to connect are on their own page.
Page {
    id: page
    objectName: "browserSettingsPage"
    title: qsTr("Browser")
    property var prefs: cPreferences
    property var secure: cSecurePreferences
    signal openBrowserList()
    signal openSkipDomains()
    signal back()

    // Inside a page stack the sub-pages open above this page, and leaving
    // goes back to the page below; on a stack's first page Escape goes on to
    // the page's host.
    function pushPage(url) {
        if (page.StackView.view)
            page.StackView.view.push(Qt.resolvedUrl(url))
    }
    readonly property bool stacked: page.StackView.view !== null && page.StackView.view.depth > 1
    onOpenBrowserList: pushPage("BrowserList.qml")
    onOpenSkipDomains: pushPage("SkipedDomainSetting.qml")
    onBack: if (stacked) page.StackView.view.pop()
    Keys.onEscapePressed: function (event) {
        if (stacked)
            page.back()
        else
            event.accepted = false
    }

    ScrollView {
        anchors.fill: parent
        clip: true
        ColumnLayout {
            width: page.width
            spacing: 4

            Label { text: qsTr("Extensions"); font.bold: true; Layout.topMargin: 8 }
            CheckBox {
                objectName: "enableExtensions"
                text: qsTr("Enable Browser Extensions")
                checked: page.prefs.enableBrowserExtension
                onToggled: page.prefs.enableBrowserExtension = checked
            }
            Button {
                objectName: "installExtensions"
                text: qsTr("Install Extensions")
                onClicked: {
                    if (!page.prefs.openInstallBrowserExtensionUrl())
                        LinkText.tellUnopened()
                }
            }

            Label { text: qsTr("Autofill"); font.bold: true; Layout.topMargin: 8 }
            CheckBox {
                objectName: "autoSubmit"
                text: qsTr("Automatically Login After Filling Details")
                checked: page.secure.autoSubmitAfterAutofill
                onToggled: page.secure.autoSubmitAfterAutofill = checked
            }
            CheckBox {
                objectName: "copyTotp"
                text: qsTr("Automatically copy and fill one-time code after autofill")
                checked: page.secure.copyTotpOnAutofill
                onToggled: page.secure.copyTotpOnAutofill = checked
            }
            CheckBox {
                objectName: "noPrompt"
                text: qsTr("Autofill details without showing Kelvra Assistant.")
                checked: page.secure.noPromptSingleAutofill
                onToggled: page.secure.noPromptSingleAutofill = checked
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                text: qsTr("If Kelvra finds just one matching item, the keyboard shortcut will autofill without presenting the Kelvra Assistant to choose the item.")
            }

            Label { text: qsTr("Match URL Hostname"); font.bold: true; Layout.topMargin: 8 }
            CheckBox {
                objectName: "matchHostname"
                text: qsTr("Show Items with Exactly Matching Hostnames")
                checked: page.secure.matchHostnameOnAutofill
                onToggled: page.secure.matchHostnameOnAutofill = checked
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                text: qsTr("When enabled, only items whose website matches the page's host name exactly are offered for filling, so an item saved for a site's main host is not offered on another host of the same domain.")
            }

            Label { text: qsTr("Autosave"); font.bold: true; Layout.topMargin: 8 }
            CheckBox {
                objectName: "askToSave"
                text: qsTr("Ask to Save New Logins")
                checked: page.secure.autosaveNewLogins
                onToggled: page.secure.autosaveNewLogins = checked
            }
            ItemDelegate {
                objectName: "skipDomainsEntry"
                Layout.fillWidth: true
                text: qsTr("Skip These Domains")
                onClicked: page.openSkipDomains()
            }

            Label { text: qsTr("Browser Authentication"); font.bold: true; Layout.topMargin: 8 }
            CheckBox {
                objectName: "verifiedOnly"
                text: qsTr("Authorize Browsers With Verified Code Signatures Only")
                checked: page.secure.allowOnlyVerifiedBrowsers
                onToggled: page.secure.allowOnlyVerifiedBrowsers = checked
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                text: qsTr("Kelvra will allow connection only from the browsers with verified code signatures.")
            }
            CheckBox {
                objectName: "askAlways"
                text: qsTr("Ask for Browser Authentication Every Time")
                checked: page.secure.askForAuthorizationAlways
                onToggled: page.secure.askForAuthorizationAlways = checked
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: 32
                wrapMode: Text.WordWrap
                font.pixelSize: 11
                text: qsTr("Kelvra will ask for authentication every time the app is establishing a fresh connection with the extension.")
            }
            Button {
                objectName: "reviewBrowsers"
                text: qsTr("Review Browsers")
                onClicked: {
                    gBrowserModel.loadBrowsersLists()
                    page.openBrowserList()
                }
            }

            Label { text: qsTr("Keyboard Shortcut"); font.bold: true; Layout.topMargin: 8 }
            Label {
                Layout.fillWidth: true
                wrapMode: Text.WordWrap
                text: qsTr("Your default keyboard shortcut for autofilling is %1. You can manage the shortcut from the settings of Kelvra extension in your browser.").arg("Ctrl + /")
            }
        }
    }
}
