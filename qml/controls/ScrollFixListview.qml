import QtQuick 2.9
import "../globals"

// A list view with the program's own wheel scrolling.
ListView {
    id: root
    maximumFlickVelocity: 10000
    boundsBehavior: Flickable.DragOverBounds

    Component.onCompleted: {
        if (!Platform.mac)
            fixerComponent.createObject(root)
    }

    Component {
        id: fixerComponent
        ScrollFixer {}
    }
}
