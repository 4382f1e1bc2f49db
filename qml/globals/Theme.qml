pragma Singleton
import QtQuick 2.9
import KelvraStyle 1.0

// Colours shared by every screen of the main window.
QtObject {
    readonly property string bgcolor: "#0D47A1"
    readonly property string bgColorLight: "#1565C0"
    readonly property string textcolor: "white"
    readonly property string loginErrorColor: "#DD2C2C"
    readonly property string loginCircleOpacity: "#0A000000"
    readonly property string whiteHalfOpaque: "#80FFFFFF"
    readonly property string hyperlinkColor: "#1f88e0"
    readonly property string scrollBarColor: "#bababa"
    readonly property string errorColor: KelvraStyle.theme === "dark" ? "#FF443A" : "#FF3B2F"
    readonly property string auditExpireColor: KelvraStyle.theme === "dark" ? "#5C6D86" : "#8392A7"
}
