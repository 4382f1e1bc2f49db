import QtQuick 2.9

// Stands in for the network settings page.
Item { objectName: "StandInNetworkSettings" }
