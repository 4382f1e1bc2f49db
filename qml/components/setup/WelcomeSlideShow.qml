import QtQuick 2.9
import QtQuick.Controls 2.3
import "../../globals"
import "../../globals/fontawesome.js" as FontAwesome

// The welcome slides, advancing every four seconds until the user moves them by hand.
Item {
    id: root

    readonly property alias view: view
    readonly property alias timer: advance
    property int advanced: 0

    // The slides' pictures are glyphs of the icon font in the theme's link colour.
    function picture(glyph) { return "image://fonticon/" + glyph + ";" + Theme.hyperlinkColor }

    SwipeView {
        id: view
        objectName: "welcomeSlides"
        anchors.fill: parent
        anchors.bottomMargin: 30
        clip: true

        WelcomeSlide { image: root.picture(FontAwesome.tool.lock); title: qsTr("Welcome!"); text: qsTr("Let's start securing your digital life today.") }
        WelcomeSlide {
            image: root.picture(FontAwesome.menuicons.vault)
            title: qsTr("Your Secure Vault")
            text: qsTr("Kelvra is your one secure vault for passwords and all other kinds of credentials.")
        }
        WelcomeSlide {
            image: root.picture(FontAwesome.tool.generate)
            title: qsTr("Password Generator")
            text: qsTr("Smartly creates the strong and unique passwords whenever you need them.")
        }
        WelcomeSlide {
            image: root.picture(FontAwesome.tool.ok)
            title: qsTr("Autofilling")
            text: qsTr("Fills in logins, credit cards and identities on the go.")
        }
        WelcomeSlide {
            image: root.picture(FontAwesome.tool.sync)
            title: qsTr("Cloud Sync")
            text: qsTr("Let's you sync your data across all other devices through the cloud of your choice.")
        }
    }

    PageIndicator {
        id: indicator
        count: view.count
        currentIndex: view.currentIndex
        interactive: true
        anchors.bottom: parent.bottom
        anchors.horizontalCenter: parent.horizontalCenter
        onCurrentIndexChanged: view.currentIndex = currentIndex
        delegate: Rectangle {
            implicitWidth: 6
            implicitHeight: 6
            radius: 3
            color: "#808080"
            opacity: index === indicator.currentIndex ? 1.0 : 0.4
        }
    }

    // At the last slide the show starts again from the first; a slide the user chose stops it.
    Timer {
        id: advance
        interval: 4000
        repeat: true
        running: true
        onTriggered: {
            if (view.currentIndex === view.count - 1) {
                view.currentIndex = 0
                root.advanced = 0
            } else if (root.advanced !== view.currentIndex) {
                stop()
            } else {
                view.incrementCurrentIndex()
                root.advanced += 1
            }
        }
    }
}
