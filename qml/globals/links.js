.pragma library

// Links from data (help pages, service replies) go into rich text escaped, and
// only https addresses are opened. The entities are the named ones that
// StyledText decodes as well as RichText does (it shows "&#39;" as it is).

function escapeHtml(text) {
    return String(text).replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
                       .replace(/"/g, "&quot;").replace(/'/g, "&apos;")
}

function isOpenable(url) {
    return /^https:\/\/[^\s]+$/i.test(String(url))
}

// "<a href='address' style='color:colour'><b>text</b></a>" with every part
// escaped; an address that would not open gives the bare text.
function anchor(address, text, color) {
    if (!isOpenable(address))
        return "<b>" + escapeHtml(text) + "</b>"
    return "<a href='" + escapeHtml(address) + "' style='color:" + escapeHtml(color) + "'><b>"
            + escapeHtml(text) + "</b></a>"
}

function openExternal(url) {
    if (!isOpenable(url))
        return false
    return Qt.openUrlExternally(url)
}
