import QtQuick 2.9

// Stands in for the program's unlock page, which needs the whole unlock set-up.
Item {
    objectName: "stubLoginPage"
    property bool isHelper: false
}
