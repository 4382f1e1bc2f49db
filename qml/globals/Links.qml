pragma Singleton
import QtQuick 2.9

// The maker's pages the screens link to (settings of this build).
QtObject {
    readonly property string linkHost: "https://go.kelvra.io"
    readonly property string webSite: "https://www.kelvra.io"
    readonly property string blog: linkHost + "/blog"
    readonly property string forum: linkHost + "/forum"
    readonly property string twitter: linkHost + "/twitter"
    readonly property string facebook: linkHost + "/facebook"
    readonly property string oneDriveHelp: linkHost + "/help/restore-onedrive-sync"
    readonly property string compromisedPasswordHelp: linkHost + "/help/compromised-password"
    readonly property string syncErrorHelp: linkHost + "/help/sync-error"
    readonly property string webDavHelp: linkHost + "/help/webdav-sync"
    readonly property string biometricHelp: linkHost + "/help/biometric-unlock"
    readonly property string supportMail: "support@kelvra.io"
    readonly property string legalNotice: "© Kelvra. All rights reserved."
}
