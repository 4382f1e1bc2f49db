import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import "GeneratorLaunchType.js" as LaunchType

// The generated secret, its strength and the one action of the opener.
Rectangle {
    id: control
    objectName: "passwordResultControl"

    property var generator: null
    property int launchType: LaunchType.main
    readonly property bool hasResult: !!generator && generator.generatedPasswordLength > 0
    readonly property var strengthTexts: [qsTr("Very Poor"), qsTr("Weak"), qsTr("Average"), qsTr("Good"), qsTr("Excellent")]
    readonly property var areaColours: ["#E30601", "#FF4D00", "#FF8800", "#76B52F", "#24AA4D"]
    readonly property var barColours: ["#D60500", "#F04800", "#EE8002", "#6FAC2A", "#1AA043"]
    property int shownScore: 0
    readonly property string secretText: {
        const secret = generator ? generator.password : null
        if (!secret)
            return ""
        let text = ""
        for (let i = 0; i < secret.length; ++i)
            text += secret.at(i)
        return text
    }

    signal actionClicked()

    // -1 (no result) leaves the colours as they are.
    Connections {
        target: control.generator
        function onScoreChanged(score) { if (score >= 0) control.shownScore = score }
    }
    Component.onCompleted: if (generator && generator.score >= 0) shownScore = generator.score

    implicitHeight: column.implicitHeight + 24
    color: generator && generator.error !== "" ? "#E30601" : areaColours[shownScore]
    radius: 4

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 12
        Label {
            objectName: "secretLabel"
            // A password may hold "<", ">" and "&": shown as it is, never as markup.
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: control.generator && control.generator.error !== "" ? control.generator.error : control.secretText
            color: "white"
            font.pixelSize: 18
            wrapMode: Text.WrapAnywhere
        }
        RowLayout {
            Layout.fillWidth: true
            Rectangle {
                Layout.preferredWidth: 60
                Layout.preferredHeight: 6
                radius: 3
                color: control.generator && control.generator.error !== "" ? "#D60500" : control.barColours[control.shownScore]
                opacity: control.hasResult ? 1 : 0.4
            }
            Label {
                objectName: "strengthLabel"
                Layout.fillWidth: true
                text: control.hasResult ? control.strengthTexts[control.shownScore] : ""
                color: "white"
            }
            Button {
                objectName: "resultActionButton"
                text: LaunchType.fills(control.launchType) ? qsTr("Fill") : qsTr("Copy")
                enabled: control.hasResult
                onClicked: control.actionClicked()
            }
        }
    }
}
