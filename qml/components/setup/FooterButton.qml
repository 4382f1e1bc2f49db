import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A bar at a page's foot with a text and a "next" arrow.
ItemDelegate {
    id: root

    implicitHeight: 44
    contentItem: RowLayout {
        Label {
            text: root.text
            Layout.fillWidth: true
        }
        Label { text: "\u203A" }
    }
    background: Rectangle {
        opacity: 0.8
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#10000000" }
            GradientStop { position: 1.0; color: "#30000000" }
        }
    }
}
