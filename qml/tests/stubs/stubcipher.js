.pragma library

// The tests' protected form, shaped as the core's: the lower-case hex of whole 16-byte
// blocks of the UTF-8 text, padded as a block cipher pads, "" for the empty text. The bytes
// are scrambled with a fixed key (never the plain text); what does not open is the empty text.
const kBlock = 16

function keyByte(index) { return (0x55 + 31 * index) & 0xff }

function encode(text) {
    if (text === "")
        return ""
    const bytes = unescape(encodeURIComponent(text))
    const padding = kBlock - bytes.length % kBlock
    let out = ""
    for (let i = 0; i < bytes.length + padding; ++i) {
        const plain = i < bytes.length ? bytes.charCodeAt(i) : padding
        out += ("0" + (plain ^ keyByte(i)).toString(16)).slice(-2)
    }
    return out
}

// Hex of either case; "-" between byte pairs is skipped, any other character ends the text.
function bytesOf(data) {
    const bytes = []
    const digits = data.toLowerCase().replace(/-/g, "")
    for (let i = 0; i + 2 <= digits.length && /^[0-9a-f]{2}$/.test(digits.substr(i, 2)); i += 2)
        bytes.push(parseInt(digits.substr(i, 2), 16))
    return bytes
}

function decode(data) {
    const bytes = bytesOf(data)
    if (bytes.length === 0 || bytes.length % kBlock !== 0)
        return ""
    const plain = bytes.map(function (b, i) { return b ^ keyByte(i) })
    const padding = plain[plain.length - 1]
    if (padding < 1 || padding > kBlock)
        return ""
    for (let i = plain.length - padding; i < plain.length; ++i)
        if (plain[i] !== padding)
            return ""
    let text = ""
    for (let i = 0; i < plain.length - padding && plain[i] !== 0; ++i)
        text += String.fromCharCode(plain[i])
    try {
        return decodeURIComponent(escape(text))
    } catch (e) {
        return ""
    }
}
