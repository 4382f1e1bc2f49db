.pragma library

// The test's protected form: hex of every UTF-16 unit XOR 0x55 (never the plain text).
function encode(text) {
    let out = ""
    for (let i = 0; i < text.length; ++i)
        out += ("0000" + (text.charCodeAt(i) ^ 0x55).toString(16)).slice(-4)
    return out
}

function decode(data) {
    let out = ""
    for (let i = 0; i + 4 <= data.length; i += 4)
        out += String.fromCharCode(parseInt(data.substr(i, 4), 16) ^ 0x55)
    return out
}
