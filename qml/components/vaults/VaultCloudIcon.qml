import QtQuick 2.9
import "../../controls"
import "../../globals/fontawesome.js" as FontAwesome

// The cloud of a vault's sync remote, by the remote's type id.
FontImage {
    id: root

    property int remoteId: -1

    function glyphFor(id) {
        const icons = FontAwesome.miscellaneousicons
        const byId = { 2: icons.dropbox, 3: icons.icloud, 11: icons.icloud, 4: icons.googledrive, 5: icons.onedrive,
                       12: icons.onedrive, 6: icons.box, 8: icons.folderSync, 9: icons.webdav, 13: icons.nextcloud }
        return byId[id] || icons.nocloud
    }

    iconText: glyphFor(remoteId)
    iconSize: 16
}
