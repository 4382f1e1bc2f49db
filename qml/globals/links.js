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

// Who tells the user that an address did not open (the main window); the
// latest one set answers. Without one, a failure stays silent.
var unopenedHandlers = []

function setUnopenedHandler(handler) {
    unopenedHandlers.push(handler)
}

// Taken back by the one who set it, when it goes.
function clearUnopenedHandler(handler) {
    unopenedHandlers = unopenedHandlers.filter(function (h) { return h !== handler })
}

function tellUnopened(url) {
    if (unopenedHandlers.length > 0)
        unopenedHandlers[unopenedHandlers.length - 1](url)
}

// The desktop opens the address; when it cannot (no web browser), the user is told.
function openExternal(url) {
    if (!isOpenable(url))
        return false
    const opened = Qt.openUrlExternally(url)
    if (!opened)
        tellUnopened(url)
    return opened
}
