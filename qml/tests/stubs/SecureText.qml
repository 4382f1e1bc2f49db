import QtQuick 2.9
import "stubcipher.js" as Cipher

// Holds one secret; `data` is its protected form.
Item {
    id: secret
    property string text: ""
    property bool readOnly: false
    readonly property int length: text.length
    property string data: ""
    onDataChanged: {
        const plain = Cipher.decode(data)
        if (plain !== text)
            text = plain
    }
    onTextChanged: {
        const encoded = Cipher.encode(text)
        if (encoded !== data)
            data = encoded
    }
    function setText(text) { secret.text = text }
    function at(index) { return text.charAt(index) }
}
