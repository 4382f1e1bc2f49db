import QtQuick 2.9

// The list view every screen uses.
ScrollFixListview {}
