import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the network settings page.
Page { objectName: "StandInNetworkSettings" }
