.pragma library

// Builds and keeps the rows of the sidebar tree in a ListModel from the
// sidebar back end and the view preferences.

var T = { all: 1, favorites: 2, category: 3, folder: 4, audit: 5, totp: 6, trash: 7, attachment: 8, section: 9,
          archived: 10 }

// Tags shown with their children, by uuid, for the life of the screen.
var expandedTags = ({})

function row(type, uuid, name, depth, extra) {
    var r = { type: type, uuid: uuid, name: name, icon: "", count: 0, depth: depth, hasChildren: false,
              expanded: false, tool: "", action: "", dragable: false, dropable: false, hidesEmpty: false,
              hidden: false, vaultUUID: "" }
    for (var key in extra)
        r[key] = extra[key]
    return r
}

function sectionRow(uuid, name, collapsed, tool) {
    return row(T.section, uuid, name, 0, { hasChildren: true, expanded: !collapsed, tool: tool || "" })
}

function auditRows(showOld) {
    var groups = [["pwned", qsTr("Compromised")], ["weak", qsTr("Weak")], ["identical", qsTr("Identical")],
                  ["expired", qsTr("Expired")], ["expiring-soon", qsTr("Expiring Soon")],
                  ["breached", qsTr("Breached")], ["twoFA", qsTr("2FA Supported")]]
    if (showOld)
        groups = groups.concat([["old-3y", qsTr("3+ Years old")], ["old-1y-3y", qsTr("1-3 Years old")],
                                ["old-6m-12m", qsTr("6-12 Months old")], ["old-3m-6m", qsTr("3-6 Months old")]])
    groups.push(["excluded", qsTr("Excluded")])
    return groups.map(function (g) { return row(T.audit, g[0], g[1], 1) })
}

// Whether the audit group `uuid` is offered at all: the age groups only while
// old passwords are shown.
function auditGroupOffered(uuid, showOld) {
    return auditRows(showOld).some(function (r) { return r.uuid === uuid })
}

function extraRows() {
    return [row(T.totp, "totp", qsTr("One-time Codes"), 1), row(T.attachment, "attachment_items", qsTr("Attachments"), 1),
            row(T.archived, "archived", qsTr("Archived"), 1), row(T.trash, "trash", qsTr("Trashed"), 1, { dropable: false })]
}

function folderRows(backend, parentUuid, depth) {
    var rows = []
    var folders = backend.getFolders(parentUuid)
    for (var i = 0; i < folders.length; ++i) {
        var f = folders[i]
        var children = backend.getFolders(f.uuid)
        var open = expandedTags[f.uuid] === true
        rows.push(row(T.folder, f.uuid, f.title, depth, { hasChildren: children.length > 0, expanded: open,
                                                          icon: f.icon || "", dragable: true, dropable: true,
                                                          vaultUUID: f.vault_uuid || "" }))
        if (open)
            rows = rows.concat(folderRows(backend, f.uuid, depth + 1))
    }
    return rows
}

function categoryRows(backend) {
    return backend.getCategories().map(function (c) {
        return row(T.category, c.uuid, c.title, 1, { icon: c.icon || "", dropable: true, vaultUUID: c.vault_uuid || "" })
    })
}

// The whole tree, top to bottom, as the preferences show it.
function build(backend, prefs) {
    var rows = [row(T.all, "allitems", qsTr("All items"), 0),
                row(T.favorites, "favorites", qsTr("Favorites"), 0, { dropable: true })]
    function section(shown, uuid, name, collapsed, tool, children) {
        if (!shown)
            return
        rows.push(sectionRow(uuid, name, collapsed, tool))
        if (!collapsed)
            rows = rows.concat(children())
    }
    section(prefs.viewCategories, "categories", qsTr("Categories"), prefs.sidebarCategoriesCollapsed, "more",
            function () { return categoryRows(backend) })
    section(prefs.viewTags, "folders", qsTr("Tags"), prefs.sidebarTagsCollapsed, "add",
            function () { return folderRows(backend, "", 1) })
    section(prefs.viewPasswordAudit, "passwordaudit", qsTr("Audit"), prefs.sidebarAuditCollapsed, "",
            function () { return auditRows(prefs.showOld) })
    section(prefs.viewOthers, "extra", qsTr("Others"), prefs.sidebarMoreCollapsed, "",
            function () { return extraRows() })
    return rows
}

function masterReload(model, backend, prefs) {
    model.clear()
    var rows = build(backend, prefs)
    for (var i = 0; i < rows.length; ++i) {
        rows[i].count = rows[i].type === T.section ? 0 : backend.getCount(rows[i].type, rows[i].uuid)
        model.append(rows[i])
    }
}

function refreshCount(model, backend) {
    for (var i = 0; i < model.count; ++i) {
        var r = model.get(i)
        if (r.type !== T.section)
            model.setProperty(i, "count", backend.getCount(r.type, r.uuid))
    }
}

function indexOfUuid(model, type, uuid) {
    for (var i = 0; i < model.count; ++i) {
        var r = model.get(i)
        if (r.uuid === uuid && (type === undefined || r.type === type))
            return i
    }
    return -1
}

function setTagExpanded(uuid, open) {
    if (open)
        expandedTags[uuid] = true
    else
        delete expandedTags[uuid]
}

// Preference names of the sections' collapsed states.
var sectionPreference = { categories: "sidebarCategoriesCollapsed", folders: "sidebarTagsCollapsed",
                          passwordaudit: "sidebarAuditCollapsed", extra: "sidebarMoreCollapsed" }

// The first row after (direction 1) or before (-1) `from` that is not a
// section header; -1 when there is none.
function nextSelectable(model, from, direction) {
    for (var i = from + direction; i >= 0 && i < model.count; i += direction)
        if (model.get(i).type !== T.section)
            return i
    return -1
}
