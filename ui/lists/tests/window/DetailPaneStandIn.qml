import QtQuick 2.9

// In place of the item page beside the list: the item screens are not part of
// this window; a fresh selection's menu waits for it as in the program.
Item { objectName: "rightSidePane" }
