import QtQuick 2.9
import QtQuick.Controls 2.3

Pane { objectName: "RightSidePane" }
