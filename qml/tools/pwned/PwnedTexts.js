.pragma library

// What a failed check shows: the service's own message, else the failure
// with its code, else the failure alone.
function errorText(result) {
    const message = result && typeof result.error_message === "string" ? result.error_message.trim() : ""
    if (message !== "")
        return message
    if (result && typeof result.error_code === "number")
        return qsTr("Error occured while checking (error %1).").arg(result.error_code)
    return qsTr("Error occured while checking.")
}
