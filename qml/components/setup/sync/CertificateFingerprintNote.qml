import QtQuick 2.9
import QtQuick.Controls 2.3
import Kelvra 1.0
import "../../../globals"

// Beside "Bypass SSL certificate verification": the fingerprint of the certificate that the
// server at `address` shows, which the user is about to trust without the chain check.
Label {
    id: note

    property string address: ""
    property bool shown: false
    readonly property alias fingerprint: probe.fingerprint
    // The key the sign-in is held to; empty until a certificate was read.
    readonly property string keyPin: shown ? probe.keyPin : ""

    visible: shown && address !== ""
    wrapMode: Label.WrapAnywhere
    font.family: "monospace"
    color: probe.failed ? Theme.errorColor : palette.text
    text: probe.busy ? qsTr("Reading the server's certificate…")
                     : probe.failed ? qsTr("The server showed no certificate to trust.")
                                    : qsTr("Certificate SHA-256: %1\nPublic key SHA-256: %2")
                                      .arg(probe.fingerprint).arg(probe.keyPin.replace("sha256//", ""))

    CertificateFingerprint {
        id: probe
        address: note.shown ? note.address : ""
    }
}
