import QtQuick 2.9
import QtQuick.Controls 2.3
import QtQuick.Layouts 1.3
import Kelvra 1.0
import "../screens.js" as Screens
import "../actions/menubuilder.js" as MenuBuilder

// The selected item as it is stored: title, fields, tags, attachments (a text or
// picture attachment can be opened on the page) and the saved web form with the
// item's web fields. Values arrive protected; a sensitive one is never shown here.
Pane {
    id: page

    property var detailModel: gDetailModel
    property var rows: []
    property var attachments: []
    property var tags: []
    property var webformRows: []
    property var webFields: []
    // The attachment opened on the page: its row, and what the loader delivered.
    property var openedAttachment: null
    property string attachmentContent: ""
    property string attachmentError: ""

    signal editRequested()

    // The share pop-up of the tools, over the main page stack.
    function share() {
        const fields = rows.filter(function (f) { return f.type !== "separator" && f.type !== "section" })
                           .map(function (f) { return { uid: f.item_field_uid, label: f.label } })
        const files = attachments.map(function (a) { return { uuid: a.uuid, name: a.name } })
        return gRootItem.gPageStack.push(Qt.resolvedUrl(Screens.url("SharePage")), {
            itemUUID: detailModel.getUUID(), vaultUUID: detailModel.itemVaultUUID, fields: fields, attachments: files })
    }

    // The breach check of one password field, over the main page stack.
    function checkCompromised(field) {
        return gRootItem.gPageStack.push(Qt.resolvedUrl(Screens.url("PwnedCheckPopup")), {
            itemUUID: detailModel.getUUID(), vaultUUID: detailModel.itemVaultUUID, fieldUID: String(field.item_field_uid) })
    }
    function isPassword(field) { return /password$/.test(field.type || "") }

    // The item's own menu: the Item menu's actions, on the item shown here.
    property var itemMenu: null
    function openItemMenu(anchor) {
        if (itemMenu)
            itemMenu.destroy()
        itemMenu = MenuBuilder.buildDetailMenuForToolbar(anchor, true)
        itemMenu.popup(anchor, 0, anchor.height)
    }

    function refresh() {
        var fields = []
        for (var i = 0; i < detailModel.fieldsModel.rowCount(); ++i)
            fields.push(detailModel.fieldsModel.get(i))
        rows = fields
        var files = []
        for (var j = 0; j < detailModel.attachmentsModel.rowCount(); ++j) {
            var row = detailModel.attachmentsModel.get(j)
            if (row.type !== "separator")
                files.push(row)
        }
        attachments = files
        tags = detailModel.getTags()
        var inputs = []
        for (var k = 0; k < detailModel.webformModel.rowCount(); ++k)
            inputs.push(detailModel.webformModel.get(k))
        webformRows = inputs
        var extras = []
        for (var n = 0; n < detailModel.webFieldsModel.rowCount(); ++n)
            extras.push(detailModel.webFieldsModel.get(n))
        webFields = extras
        closeAttachment()
        closeHistory()
        attachmentActionError = ""
        noteRevealed = false
        flick.contentY = 0
    }

    // 1: shown as text, 2: a picture read from its Base64 text, 0: not shown on the page.
    function contentKind(attachment) {
        var mime = attachment.mime || ""
        if (mime.indexOf("text/") === 0)
            return 1
        if (mime.indexOf("image/") === 0)
            return 2
        return 0
    }

    function openAttachment(attachment) {
        openedAttachment = attachment
        attachmentContent = ""
        attachmentError = ""
        loader.fetchData(detailModel.itemVaultUUID, attachment.uuid, contentKind(attachment))
    }

    // Asks where to write the attachment; the core writes it there.
    property var filePicker: null
    property string attachmentActionError: ""
    function saveAttachment(attachment) {
        if (!filePicker)
            filePicker = Qt.createQmlObject("import Kelvra 1.0; FilePickerDialog {}", page, "filePicker")
        filePicker.setTitle(qsTr("Save Attachment"))
        filePicker.setFilters([qsTr("All files (*)")])
        filePicker.setDefaultName(attachment.name)
        const path = filePicker.saveFile(false)
        if (path === "")
            return
        attachmentActionError = detailModel.attachmentsModel.saveToDisk(path, attachment.uuid)
                ? "" : qsTr("%1 could not be saved.").arg(attachment.name)
    }

    function renameAttachment(attachment, name) {
        if (name === "" || name === attachment.name)
            return
        if (detailModel.attachmentsModel.renameAttachment(name, attachment.uuid)) {
            attachmentActionError = ""
            detailModel.refreshCurrentItem()
        } else {
            attachmentActionError = qsTr("%1 could not be renamed.").arg(attachment.name)
        }
    }

    // The earlier values of one field, newest first; Restore makes one of them the value again.
    property var historyField: null
    property var historyEntries: []
    property string historyError: ""
    property bool historyRevealed: false
    // Earlier one-time-code keys stay concealed: the page shows codes, never a key.
    readonly property bool historyKeys: !!historyField && historyField.type === "totp"
    readonly property bool historyConcealable: historyKeys || (!!historyField && !!historyField.sensitive && hideSensitive)

    function openHistory(field) {
        historyField = field
        historyRevealed = false
        historyEntries = detailModel.getHistoryForFieldUid(field.item_field_uid)
        historyError = historyEntries.length === 0 ? qsTr("This field has no earlier values.") : ""
    }

    function closeHistory() {
        historyField = null
        historyEntries = []
        historyError = ""
    }

    function restoreHistory(entry) {
        if (detailModel.restoreHistoryForField(historyField.item_field_uid, entry.history_index)) {
            closeHistory()
            detailModel.refreshCurrentItem()
        } else {
            historyError = qsTr("The earlier value could not be restored.")
        }
    }

    function closeAttachment() {
        openedAttachment = null
        attachmentContent = ""
        attachmentError = ""
    }

    AttachmentData {
        id: loader
        onDataChanged: page.attachmentContent = data
        // -1: the vault has no sync, so the content is missing; otherwise its download has not finished.
        onErrorOccured: page.attachmentError = status === -1
                        ? qsTr("The attachment's content could not be loaded.")
                        : qsTr("The attachment has not finished downloading yet.")
    }

    Connections {
        target: page.detailModel
        function onReload() { page.refresh() }
        function onWebformExistsChanged() { page.refresh() }
    }
    Component.onCompleted: refresh()

    // Sensitive values, the note and the full card number wait behind Show while
    // "Hide Sensitive" is on.
    readonly property bool hideSensitive: cSecurePreferences.hideSensitive
    property bool noteRevealed: false
    readonly property bool noteConcealed: hideSensitive && !noteRevealed && !detailModel.showingPassword

    // A one-time-code field holds the key; the page shows the code of the current
    // period instead, made again when the period turns.
    readonly property int totpPeriod: 30
    property double totpNow: Date.now()
    readonly property int totpStep: Math.floor(totpNow / 1000 / totpPeriod)
    readonly property int totpSecondsLeft: totpPeriod - Math.floor(totpNow / 1000) % totpPeriod
    readonly property bool showsOneTimeCode: rows.some(function (f) { return f.type === "totp" && (f.value || "") !== "" })

    function oneTimeCode(key) {
        if (key === "")
            return ""
        return gUtilityWorker.makeTotpofValue(key)
    }

    Timer {
        interval: 1000
        repeat: true
        running: page.showsOneTimeCode && page.visible
        triggeredOnStart: true
        onTriggered: page.totpNow = Date.now()
    }

    function concealable(field) { return !!field.sensitive || field.type === "ccNumber" }

    // What a concealed value shows: dots, and of a card number its last four digits.
    function concealedText(field, plainText) {
        const dots = "\u2022\u2022\u2022\u2022\u2022\u2022"
        if (field.type === "ccNumber" && !field.sensitive && plainText.length > 4)
            return dots + " " + plainText.slice(-4)
        return dots
    }

    function copyValue(plainText) {
        if (plainText === "")
            return
        gClipboardManager.copyTextToClipboard(plainText, false)
        detailModel.contentCopiedToClipboard()
    }

    // A revealed value counts towards the shown passwords, which Hide Passwords resets.
    function reveal(shown) {
        detailModel.visiblePasswordCount = Math.max(0, detailModel.visiblePasswordCount + (shown ? 1 : -1))
    }

    // The style's colour of text, for values drawn in another one only while they are links.
    Label { id: styleText; visible: false }

    SecureText { id: notePlain; data: page.detailModel.showingItem ? (page.detailModel.itemNote || "") : "" }

    Flickable {
        id: flick
        objectName: "detailFlickable"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

    ColumnLayout {
        id: column
        width: flick.width - 14
        spacing: 8

        // The shown item's most important security finding, and the offer to keep a
        // two-factor key for its site.
        // The window tells that an item is on screen after the page has loaded it: the
        // boxes, which show only then, look at the item again.
        Connections {
            target: gUIState
            function onItemVisibleChanged() {
                if (!gUIState.itemVisible)
                    return
                if (alertBox.item)
                    alertBox.item.setPriorityForAlertBox()
                if (twoFABox.item)
                    twoFABox.item.setTwoFAalert()
            }
        }
        // The loader gives the box its width only, the box its height.
        Item {
            Layout.fillWidth: true
            // Read from the box's state: its visibility follows this item's.
            visible: !!alertBox.item && alertBox.item.priority >= 1 && alertBox.item.priority <= 6 && gUIState.itemVisible
            Layout.preferredHeight: visible ? alertBox.item.implicitHeight : 0
            Loader {
                id: alertBox
                objectName: "alertBoxLoader"
                width: parent.width
                source: Qt.resolvedUrl("../controls/prefs/PrefsAlertBox.qml")
            }
        }
        // The loader gives the box its width only, the box its height.
        Item {
            Layout.fillWidth: true
            // Read from the box's state: its visibility follows this item's.
            visible: !!twoFABox.item && twoFABox.item.shown
            Layout.preferredHeight: visible ? twoFABox.item.implicitHeight : 0
            Loader {
                id: twoFABox
                objectName: "twoFABoxLoader"
                width: parent.width
                source: Qt.resolvedUrl("../controls/prefs/PrefsTwoFABox.qml")
            }
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Image {
                objectName: "detailIcon"
                visible: page.detailModel.showingItem
                sourceSize: Qt.size(32, 32)
                source: !page.detailModel.showingItem ? ""
                        : page.detailModel.itemIconFavIconPath !== "" ? page.detailModel.itemIconFavIconPath
                        : page.detailModel.itemIconPath
            }
            Label {
                textFormat: Text.PlainText
                objectName: "detailTitle"
                text: page.detailModel.showingItem ? page.detailModel.itemTitle : qsTr("No item selected")
                font.pixelSize: 20
                font.bold: true
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            Button {
                id: itemMenuButton
                objectName: "itemMenuButton"
                text: "\u22ef"
                enabled: page.detailModel.showingItem
                ToolTip.visible: hovered
                ToolTip.text: qsTr("Item")
                onClicked: page.openItemMenu(itemMenuButton)
            }
        }

        Repeater {
            model: page.rows
            delegate: RowLayout {
                readonly property bool separator: modelData.type === "separator"
                readonly property bool heading: modelData.type === "section"
                Layout.fillWidth: true
                // A long label is cut short rather than drawn over the value beside it.
                Label {
                    textFormat: Text.PlainText
                    visible: !separator
                    text: modelData.label || ""
                    font.bold: heading
                    elide: Text.ElideRight
                    Layout.preferredWidth: 140
                    Layout.maximumWidth: heading ? Number.POSITIVE_INFINITY : 140
                    Layout.fillWidth: heading
                }
                property bool revealed: false
                readonly property bool isOneTimeCode: modelData.type === "totp"
                // The step is read so that a new period makes a new code.
                readonly property string code: isOneTimeCode && page.totpStep >= 0 ? page.oneTimeCode(plain.text) : ""
                readonly property string shownText: isOneTimeCode ? code : plain.text
                readonly property bool concealed: page.concealable(modelData) && page.hideSensitive && !revealed
                                                  && !(!!modelData.sensitive && page.detailModel.showingPassword)
                // A shown e-mail address is a link that starts a message to it.
                readonly property bool mailLink: modelData.type === "email" && !concealed && shownText !== ""
                Label {
                    textFormat: Text.PlainText
                    objectName: "detailValue_" + (modelData.label || "")
                    visible: !separator && !heading
                    text: concealed ? page.concealedText(modelData, shownText)
                          : isOneTimeCode && code === "" && (modelData.value || "") !== "" ? qsTr("Not a valid one-time-code key")
                          : shownText
                    color: mailLink ? "#2a82f8" : styleText.color
                    font.underline: mailLink
                    elide: Text.ElideRight
                    Layout.fillWidth: true
                    SecureText { id: plain; data: modelData.value || "" }
                    // A right click on a value offers what its buttons do.
                    MouseArea {
                        objectName: "valueArea_" + (modelData.label || "")
                        anchors.fill: parent
                        acceptedButtons: mailLink ? Qt.LeftButton | Qt.RightButton : Qt.RightButton
                        cursorShape: mailLink ? Qt.PointingHandCursor : Qt.ArrowCursor
                        enabled: (modelData.value || "") !== ""
                        onClicked: {
                            if (mouse.button === Qt.RightButton)
                                valueMenu.popup()
                            else
                                page.detailModel.handleEmailClicked(plain.text)
                        }
                    }
                    Menu {
                        id: valueMenu
                        objectName: "valueMenu_" + (modelData.label || "")
                        MenuItem {
                            objectName: "copyValueEntry"
                            text: qsTr("Copy")
                            onTriggered: page.copyValue(shownText)
                        }
                        MenuItem {
                            objectName: "sendMailEntry"
                            visible: mailLink
                            height: visible ? implicitHeight : 0
                            text: qsTr("Send E-mail")
                            onTriggered: page.detailModel.handleEmailClicked(plain.text)
                        }
                        // The item's reply leaves histories out: every value offers its own here.
                        MenuItem {
                            objectName: "historyEntry"
                            text: qsTr("History")
                            onTriggered: page.openHistory(modelData)
                        }
                        MenuItem {
                            objectName: "revealValueEntry"
                            visible: revealButton.visible
                            height: visible ? implicitHeight : 0
                            text: revealButton.text
                            onTriggered: revealButton.clicked()
                        }
                        MenuItem {
                            objectName: "checkCompromisedEntry"
                            visible: page.isPassword(modelData)
                            height: visible ? implicitHeight : 0
                            text: qsTr("Check If Compromised")
                            onTriggered: page.checkCompromised(modelData)
                        }
                    }
                }
                // Loaded only beside a code, as the alert boxes are: the control needs the program's style.
                Loader {
                    active: isOneTimeCode && code !== ""
                    visible: active
                    source: active ? Qt.resolvedUrl("../controls/TOTPControl.qml") : ""
                    onLoaded: {
                        item.objectName = "countdown_" + (modelData.label || "")
                        item.size = 28
                        item.lineWidth = 3
                        item.text = Qt.binding(function () { return String(page.totpSecondsLeft) })
                        item.arcEnd = Qt.binding(function () { return 360 * page.totpSecondsLeft / page.totpPeriod })
                        item.colorCircle = Qt.binding(function () { return page.totpSecondsLeft <= 5 ? "#c62828" : "#2e7d32" })
                    }
                }
                Button {
                    id: revealButton
                    objectName: "reveal_" + (modelData.label || "")
                    visible: !separator && !heading && page.hideSensitive && page.concealable(modelData)
                             && (modelData.value || "") !== ""
                    text: concealed ? qsTr("Show") : qsTr("Hide")
                    onClicked: { revealed = concealed; page.reveal(revealed) }
                }
                Button {
                    objectName: "copy_" + (modelData.label || "")
                    visible: !separator && !heading && (modelData.value || "") !== ""
                    text: qsTr("Copy")
                    enabled: !isOneTimeCode || code !== ""
                    onClicked: page.copyValue(shownText)
                }
                Connections {
                    target: page.detailModel
                    function onVisiblePasswordCountChanged() { if (page.detailModel.visiblePasswordCount === 0) revealed = false }
                }
                Rectangle {
                    visible: separator
                    height: 1
                    color: "#d0d0d0"
                    Layout.fillWidth: true
                }
            }
        }

        Pane {
            id: historyViewer
            objectName: "historyViewer"
            visible: page.historyField !== null
            Layout.fillWidth: true
            background: Rectangle { color: "#f4f4f4"; border.color: "#d0d0d0" }
            ColumnLayout {
                anchors.fill: parent
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        text: page.historyField ? qsTr("Earlier values of %1").arg(page.historyField.label) : ""
                        font.bold: true
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                    }
                    Button {
                        objectName: "revealHistory"
                        visible: page.historyConcealable && !page.historyKeys
                        text: page.historyRevealed ? qsTr("Hide") : qsTr("Show")
                        onClicked: page.historyRevealed = !page.historyRevealed
                    }
                    Button { objectName: "closeHistory"; text: qsTr("Close"); onClicked: page.closeHistory() }
                }
                Repeater {
                    model: page.historyEntries
                    delegate: RowLayout {
                        Layout.fillWidth: true
                        Label {
                            textFormat: Text.PlainText
                            text: new Date(modelData.updated_at * 1000).toLocaleString(Qt.locale(), Locale.ShortFormat)
                            opacity: 0.7
                        }
                        Label {
                            objectName: "historyValue_" + index
                            text: page.historyConcealable && !page.historyRevealed ? "\u2022\u2022\u2022\u2022\u2022\u2022"
                                                                                 : oldValue.text
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            Layout.fillWidth: true
                            SecureText { id: oldValue; data: modelData.value || "" }
                        }
                        Button {
                            objectName: "restoreHistory_" + index
                            text: qsTr("Restore")
                            onClicked: page.restoreHistory(modelData)
                        }
                    }
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "historyError"
                    visible: page.historyError !== ""
                    text: page.historyError
                    color: "#c62828"
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            text: qsTr("Notes")
            font.bold: true
            visible: notePlain.length > 0
        }
        RowLayout {
            visible: notePlain.length > 0
            Layout.fillWidth: true
            Label {
                objectName: "detailNote"
                text: page.noteConcealed ? "\u2022\u2022\u2022\u2022\u2022\u2022" : notePlain.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Button {
                objectName: "revealNote"
                visible: page.hideSensitive
                text: page.noteConcealed ? qsTr("Show") : qsTr("Hide")
                onClicked: page.noteRevealed = page.noteConcealed
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "detailTags"
            text: qsTr("Tags: %1").arg(page.tags.join(", "))
        }

        Label {
            textFormat: Text.PlainText
            objectName: "detailAttachments"
            text: qsTr("Attachments: %1").arg(page.attachments.map(function(a) { return a.name }).join(", "))
        }

        Repeater {
            model: page.attachments
            // The name and size on one line, what can be done with the file below it.
            delegate: ColumnLayout {
                id: attachmentRow
                property bool renaming: false
                spacing: 2
                Layout.fillWidth: true
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        visible: !attachmentRow.renaming
                        text: modelData.name
                        elide: Text.ElideMiddle
                        Layout.fillWidth: true
                    }
                    TextField {
                        id: nameEdit
                        objectName: "attachmentNameEdit_" + modelData.name
                        visible: attachmentRow.renaming
                        Layout.fillWidth: true
                        onAccepted: { attachmentRow.renaming = false; page.renameAttachment(modelData, text) }
                        Keys.onEscapePressed: { attachmentRow.renaming = false; renameButton.forceActiveFocus() }
                    }
                    Label {
                        textFormat: Text.PlainText
                        text: page.detailModel.attachmentsModel.getStringFromSize(modelData.size || 0)
                        opacity: 0.7
                    }
                }
                RowLayout {
                    Button {
                        objectName: "openAttachment_" + modelData.name
                        visible: page.contentKind(modelData) !== 0
                        text: qsTr("Open")
                        onClicked: page.openAttachment(modelData)
                    }
                    Button {
                        objectName: "saveAttachment_" + modelData.name
                        text: qsTr("Save to File")
                        onClicked: page.saveAttachment(modelData)
                    }
                    Button {
                        id: renameButton
                        objectName: "renameAttachment_" + modelData.name
                        text: qsTr("Rename")
                        onClicked: {
                            nameEdit.text = modelData.name
                            attachmentRow.renaming = true
                            nameEdit.forceActiveFocus()
                            nameEdit.selectAll()
                        }
                    }
                }
            }
        }
        Label {
            textFormat: Text.PlainText
            objectName: "attachmentActionError"
            visible: page.attachmentActionError !== ""
            text: page.attachmentActionError
            color: "#c62828"
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }

        Pane {
            objectName: "attachmentViewer"
            visible: page.openedAttachment !== null
            Layout.fillWidth: true
            Layout.maximumHeight: 200
            background: Rectangle { color: "#f4f4f4"; border.color: "#d0d0d0" }
            ColumnLayout {
                anchors.fill: parent
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        textFormat: Text.PlainText
                        text: page.openedAttachment ? page.openedAttachment.name : ""
                        font.bold: true
                        Layout.fillWidth: true
                    }
                    Button { objectName: "closeAttachment"; text: qsTr("Close"); onClicked: page.closeAttachment() }
                }
                Label {
                    objectName: "attachmentText"
                    visible: page.openedAttachment !== null && page.contentKind(page.openedAttachment) === 1
                    text: page.attachmentContent
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    Layout.fillWidth: true
                }
                Image {
                    objectName: "attachmentImage"
                    visible: page.openedAttachment !== null && page.contentKind(page.openedAttachment) === 2
                    source: visible && page.attachmentContent !== ""
                            ? "data:" + page.openedAttachment.mime + ";base64," + page.attachmentContent : ""
                    fillMode: Image.PreserveAspectFit
                    Layout.maximumHeight: 120
                    Layout.maximumWidth: 240
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "attachmentError"
                    visible: page.attachmentError !== ""
                    text: page.attachmentError
                    color: "#c62828"
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "webformHeading"
            visible: page.detailModel.webformExists
            text: qsTr("Saved web form")
            font.bold: true
        }
        Repeater {
            model: page.detailModel.webformExists ? page.webformRows : []
            delegate: RowLayout {
                readonly property string caption: modelData.label !== "" ? modelData.label : qsTr("(unnamed input)")
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; text: caption; Layout.preferredWidth: 140 }
                // The page shows the mapping; the form is changed on the editor's web-form page.
                CheckBox {
                    objectName: "webformCheck_" + modelData.label
                    visible: modelData.type === "checkbox"
                    checked: modelData.value === true
                    enabled: false
                }
                Label {
                    textFormat: Text.PlainText
                    objectName: "webformChoice_" + modelData.label
                    visible: modelData.type === "combobox"
                    text: modelData.value === undefined || modelData.value === null
                          || modelData.value >= modelData.itemFields.length
                          ? qsTr("Not mapped") : modelData.itemFields[modelData.value].label
                    Layout.fillWidth: true
                }
            }
        }

        Label {
            textFormat: Text.PlainText
            objectName: "webFieldsHeading"
            visible: page.webFields.length > 0
            text: qsTr("Web fields")
            font.bold: true
        }
        Repeater {
            model: page.webFields
            delegate: RowLayout {
                Layout.fillWidth: true
                Label { textFormat: Text.PlainText; text: modelData.label || ""; Layout.preferredWidth: 140 }
                Label {
                    textFormat: Text.PlainText
                    objectName: "webFieldValue_" + (modelData.label || "")
                    text: modelData.sensitive ? "\u2022\u2022\u2022\u2022\u2022\u2022" : plainWebValue.text
                    Layout.fillWidth: true
                    SecureText { id: plainWebValue; data: modelData.value || "" }
                }
            }
        }

        // A login with a user name, a password and an address can be sent as soon as it is filled in.
        Switch {
            id: autoSubmitSwitch
            objectName: "autoSubmitSwitch"
            visible: !!page.detailModel.showingItem && !!page.detailModel.autosubmitVisible
            text: qsTr("Auto-submit login")
            // The page shows what the vault holds: a refused change puts the switch back.
            checked: !!page.detailModel.autosubmitLogin
            onToggled: {
                page.detailModel.setItemAutoSubmitLogin(checked)
                checked = Qt.binding(function () { return !!page.detailModel.autosubmitLogin })
            }
        }

        Button {
            objectName: "editButton"
            text: qsTr("Edit")
            enabled: page.detailModel.showingItem && !page.detailModel.readOnly
            onClicked: { page.detailModel.showEdit(); page.editRequested() }
        }

        Button {
            objectName: "shareButton"
            text: qsTr("Share")
            enabled: page.detailModel.showingItem && page.detailModel.canShare
            onClicked: page.share()
        }

        Button {
            objectName: "trashButton"
            text: gActions.deleteAction.text
            enabled: gActions.deleteAction.enabled
            onClicked: gActions.deleteAction.trigger()
        }
    }
    }
}
