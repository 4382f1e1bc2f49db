import QtQuick 2.12

// A press-and-hold on a touch screen asks for the context menu, as a right
// click does with the mouse; only with the Universal theme. A handler, as the
// right-button mouse areas never see the touch's left press.
TapHandler {
    signal menuRequested(real x, real y)

    acceptedDevices: PointerDevice.TouchScreen
    // Screens hosted without the preferences (tests of single screens) have no theme choice.
    enabled: cPreferences.appTheme === 1
    onLongPressed: menuRequested(point.position.x, point.position.y)
}
