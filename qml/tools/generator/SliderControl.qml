import QtQuick 2.12
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3

// A labelled slider (step 1) with its value beside it.
RowLayout {
    id: control
    property string label: ""
    property alias from: slider.from
    property alias to: slider.to
    property int value: 0
    signal moved(int value)

    Label { text: control.label; Layout.preferredWidth: 150; wrapMode: Text.WordWrap }
    Slider {
        id: slider
        objectName: "slider"
        Layout.fillWidth: true
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: control.value
        onMoved: control.moved(Math.round(value))
    }
    Label { text: control.value; Layout.preferredWidth: 30 }
}
