.pragma library

// Where the screens of the other user-interface subsystems live; the main
// page stack pushes them by these paths.
var paths = {
    Sidebar: "components/sidebar/Sidebar.qml",
    SidebarSmall: "components/sidebar/SidebarSmall.qml",
    MainPage: "components/main/MainPage.qml",
    RightSidePane: "components/RightSidePane.qml",
    AddVaultPopup: "components/setup/AddVaultPopup.qml",
    FirstSetupPage: "components/setup/FirstSetupPage.qml",
    QuickSetupPopup: "components/setup/QuickSetupPopup.qml",
    UpgradePrevious: "components/setup/UpgradePrevious.qml",
    LoginPage: "components/login/LoginPage.qml",
    SettingsPage: "components/settings/SettingsPage.qml",
    ImportPage: "tools/import/ImportPage.qml",
    RestoreBackupPage: "tools/restore/RestoreBackupPage.qml",
    ExportPopUpPage: "components/tools/ExportPopUpPage.qml",
    PrintPopup: "components/tools/PrintPopup.qml",
    AdvisoryPopup: "components/alerts/AdvisoryPopup.qml",
    AlertPopup: "components/alerts/AlertPopup.qml",
    SharedItemPopup: "components/tools/SharedItemPopup.qml",
    VaultPopup: "components/vaults/VaultPopup.qml",
    VaultsPopup: "components/vaults/VaultsPopup.qml",
    DetailPage: "components/detail/DetailPage.qml",
    TemplatePicker: "items/TemplatePicker.qml",
    VaultKeyFilePage: "tools/qr/VaultKeyFilePage.qml",
    SharePage: "tools/share/SharePage.qml",
    SharingSettings: "tools/share/SharingSettings.qml",
    GeneratorPopup: "tools/generator/GeneratorPopup.qml",
    PwnedCheckPopup: "tools/pwned/PwnedCheckPopup.qml",
    CategoryManagement: "components/sidebar/CategoryManagement.qml",
    BackupMenuActions: "tools/backup/BackupMenuActions.qml"
}

function url(name) { return "qrc:/qml/" + paths[name] }
