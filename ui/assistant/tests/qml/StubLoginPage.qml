import QtQuick 2.9
import QtQuick.Controls 2.3

// Stands in for the program's unlock page, which needs the whole unlock set-up.
Page {
    objectName: "stubLoginPage"
    property bool isHelper: false
}
