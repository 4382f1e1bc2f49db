import QtQuick 2.9
import QtTest 1.2
import KelvraStyle 1.0
import "qrc:/qml/globals"
import "qrc:/qml/globals/fontawesome.js" as FontAwesome

TestCase {
    visible: true
    name: "Globals"

    function test_themeColours() {
        compare(Theme.bgcolor, "#0D47A1")
        compare(Theme.loginCircleOpacity, "#0A000000")
        compare(Theme.errorColor, KelvraStyle.theme === "dark" ? "#FF443A" : "#FF3B2F")
        compare(Theme.auditExpireColor, KelvraStyle.theme === "dark" ? "#5C6D86" : "#8392A7")
    }

    function test_baseLabel() {
        compare(BaseLabel.text, "Tjhg")
        verify(BaseLabel.font.pointSize > 0)
    }

    function test_iconTables() {
        compare(Object.keys(FontAwesome.tool).length, 45)
        compare(FontAwesome.tool.generate, "toolbar/password-generator")
        compare(FontAwesome.tool.sort, "toolbar/sort-down")
        compare(FontAwesome.menuicons.vault, "menu/SVG/vault")
        compare(FontAwesome.loginicons.windows_hello, "login/windows-hello")
        compare(FontAwesome.miscellaneousicons.backupfile, "misc/file-archive")
        compare(FontAwesome.alretIcons.twoFA, "alerticons/2FA")
        compare(Object.keys(FontAwesome.categoryIcons).length, 45)
        compare(FontAwesome.categoryIcons["1001"], "category/login")
        compare(FontAwesome.categoryIcons["1030"], "category/all-vaults")
        compare(FontAwesome.categoryIcons["1045"], "category/breached")
    }
}
