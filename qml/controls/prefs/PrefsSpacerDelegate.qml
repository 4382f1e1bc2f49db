import QtQuick 2.9
import QtQuick.Layouts 1.3

// Vertical room between settings rows.
Item {
    height: 20
    implicitHeight: 20
    Layout.fillWidth: true
}
