.pragma library

// The sources the import screen offers: shown name and its formats, each
// with the helper's importer key ("kelvra" is read without the helper).
function sources(productName) {
    return [
        { name: "1Password", formats: [{ name: "1PIF", key: "1password-pif" }, { name: "CSV", key: "1password-csv" }] },
        { name: "Bitwarden", formats: [{ name: "CSV", key: "bitwarden" }, { name: "JSON", key: "bitwarden-json" }] },
        { name: "Chrome Browser", formats: [{ name: "CSV", key: "chrome" }] },
        { name: "Dashlane", formats: [{ name: "JSON", key: "dashlane-json" }] },
        { name: productName, formats: [{ name: "JSON", key: "kelvra" }] },
        { name: "Keepass", formats: [{ name: "XML", key: "keepass" }] },
        { name: "KeepassX", formats: [{ name: "XML", key: "keepassx-xml" }, { name: "CSV", key: "keepassx" }] },
        { name: "Keep", formats: [{ name: "CSV", key: "keeper" }] },
        { name: "LastPass", formats: [{ name: "CSV", key: "lastpass" }] },
        { name: "mSecure", formats: [{ name: "CSV", key: "msecure" }] },
        { name: "RoboForm", formats: [{ name: "Login", key: "roboform-login" },
                                      { name: "SafeNotes", key: "roboform-note" },
                                      { name: "Identities", key: "roboform-identity" }] },
        { name: "SafeInCloud", formats: [{ name: "XML", key: "safeincloud" }] },
        { name: "Splash ID", formats: [{ name: "CSV", key: "splashid" }] },
        { name: "Sticky Password", formats: [{ name: "XML", key: "sticky" }, { name: "TXT", key: "sticky-txt" }] },
        { name: "True Key", formats: [{ name: "JSON", key: "truekey" }] },
        { name: "Pre-formatted CSV", preformatted: true,
          formats: [{ name: "Logins", key: "generic-csv-login" }, { name: "Credit Cards", key: "generic-csv-creditcard" },
                    { name: "Secure Notes", key: "generic-csv-note" },
                    { name: "Other Miscellaneous", key: "generic-csv-other" }] }
    ]
}
