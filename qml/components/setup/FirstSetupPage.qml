import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0

// The page shown while no primary vault exists: the welcome slides beside the choice of a
// new vault or a restore.
Page {
    id: page
    objectName: "FirstSetupPage"

    readonly property alias setupStack: setupStack
    readonly property bool mobile: cDeviceInfo.mode === "mobile"

    signal setupDone(bool success, bool isRestored)

    StackView.onActivated: gUIState.welcomeVisible = true
    StackView.onDeactivated: gUIState.welcomeVisible = false

    // The main window's About action reaches this page while no vault exists yet.
    Connections {
        target: gActions.aboutAction
        function onTriggered() {
            if (cPrimaryVault.state !== KelvraEnum.VaultState_None)
                return
            if (gUIState.aboutVisible)
                return
            setupStack.push(Qt.resolvedUrl("../about/AboutPage.qml"))
        }
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0
        WelcomeSlideShow {
            visible: !page.mobile
            Layout.fillHeight: true
            Layout.preferredWidth: parent.width / 2
        }
        StackView {
            id: setupStack
            objectName: "setupStack"
            clip: true
            Layout.fillHeight: true
            Layout.fillWidth: true
            initialItem: AddVault {
                restoreVaultDescription: qsTr("If you are an existing user, you may restore your data using any of the following options.")
                onVaultCreatedSucess: page.setupDone(success, isRestored)
                // A backup file restored in place of a new vault finishes the set-up too.
                onRestoredFromBackups: page.setupDone(success, true)
            }
        }
    }
}
