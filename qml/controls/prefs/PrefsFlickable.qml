import QtQuick 2.9
import "../../globals"
import ".."

// A flickable with the program's own wheel scrolling.
Flickable {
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
