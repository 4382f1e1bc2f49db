.pragma library

// Icon names served by the "fonticon" image provider, by symbolic key.

var tool = {
    add: "toolbar/add",
    allow: "toolbar/allow",
    up: "toolbar/angle-up",
    attachment: "toolbar/attachment",
    back: "toolbar/back",
    bars: "toolbar/bars",
    collapse: "toolbar/collapse",
    clear: "toolbar/clear",
    close: "toolbar/close",
    copy: "toolbar/copy",
    down: "toolbar/down",
    edit: "toolbar/edit",
    email: "toolbar/email",
    envelope: "toolbar/envelope",
    error: "toolbar/error",
    expand: "toolbar/expand",
    fav_fill: "toolbar/favorite-fill",
    fav: "toolbar/favorite",
    folder_open: "toolbar/folder-open",
    hide: "toolbar/hide",
    history: "toolbar/history",
    info: "toolbar/info",
    link: "toolbar/link",
    lock: "toolbar/lock",
    message: "toolbar/message",
    more_horizontal: "toolbar/more-horizontal",
    more_vertical: "toolbar/more-vertical",
    next: "toolbar/next",
    previous: "toolbar/previous",
    ok: "toolbar/ok",
    phone: "toolbar/phone",
    generate: "toolbar/password-generator",
    regenerate: "toolbar/re-generate",
    qrcode: "toolbar/qrcode",
    recipe: "toolbar/recipe",
    save: "toolbar/save",
    search: "toolbar/search",
    settings: "toolbar/settings",
    share: "toolbar/share",
    show: "toolbar/show",
    sort: "toolbar/sort-down",
    sync: "toolbar/sync",
    sort_right: "toolbar/sort-right",
    thumbtack: "toolbar/thumbtack",
    anchor: "toolbar/anchor"
};

var menuicons = {
    advance: "menu/SVG/advance",
    security: "menu/SVG/security",
    general: "menu/SVG/general",
    customize: "menu/SVG/customize",
    backup: "menu/SVG/backup",
    browser: "menu/SVG/browser",
    vault: "menu/SVG/vault"
};

var loginicons = {
    windows_hello: "login/windows-hello",
    touch_id: "login/touch-id",
    pin: "login/pin",
    master_password: "login/master-password",
    face_id: "login/face-id"
};

var miscellaneousicons = {
    autobackup: "misc/autobackup",
    backupfile: "misc/file-archive",
    box: "misc/box",
    dropbox: "misc/dropbox",
    folderSync: "misc/folder-sync",
    googledrive: "misc/googledrive",
    icloud: "misc/icloud",
    nextcloud: "misc/nextcloud",
    nocloud: "misc/nocloud",
    onedrive: "misc/onedrive",
    webdav: "misc/webdav",
    wifi: "misc/wifi",
    wlanserver: "misc/wlan-server"
};

var alretIcons = {
    breached: "alerticons/Breached",
    expired: "alerticons/Expired",
    identical: "alerticons/identical",
    pwned: "alerticons/Pwned",
    twoFA: "alerticons/2FA",
    weak: "alerticons/Weak"
};

var categoryIcons = {
    "1001": "category/login",
    "1002": "category/credit-card",
    "1003": "category/finance",
    "1004": "category/computer",
    "1005": "category/license",
    "1006": "category/password",
    "1007": "category/secure-note",
    "1008": "category/tag",
    "1009": "category/travel",
    "1010": "category/miscellaneous",
    "1011": "category/home",
    "1012": "category/favorites",
    "1013": "category/lock",
    "1014": "category/cloud",
    "1015": "category/insurance-policy",
    "1016": "category/device",
    "1017": "category/mail",
    "1018": "category/identity",
    "1019": "category/bank",
    "1020": "category/building",
    "1021": "category/car",
    "1022": "category/gmail",
    "1023": "category/location",
    "1024": "category/database",
    "1025": "category/medical",
    "1026": "category/wallet",
    "1027": "category/wireless",
    "1028": "category/imported",
    "1029": "category/stocks",
    "1030": "category/all-vaults",
    "1031": "category/weak",
    "1032": "category/identical",
    "1033": "category/old",
    "1034": "category/expired",
    "1035": "category/totp",
    "1036": "category/attachment",
    "1037": "category/trash",
    "1038": "category/watch",
    "1039": "category/archive",
    "1040": "category/empty-trash",
    "1041": "category/uncategorized",
    "1042": "category/exclude",
    "1043": "category/pwned",
    "1044": "category/2fa",
    "1045": "category/breached"
};

// The icons that stand for the icon-font characters the controllers name.
var glyphs = {
    "\uF010": "toolbar/search"
};
