import QtQuick 2.9
import QtQuick.Controls 2.3
import KelvraStyle 1.0
import "../../globals"

// The style's scroll bar; on macOS in the dark theme with a light handle.
ScrollBar {
    id: root
    Component.onCompleted: {
        if (Platform.mac && KelvraStyle.theme === "dark")
            contentItem.color = Theme.scrollBarColor
    }
}
