import QtQuick 2.9
import QtQuick.Controls 2.3
import QtTest 1.2
import Kelvra 1.0
import KelvraStyle 1.0
import "qrc:/qml/components"

// The item list's empty state over a stand-in back end, away from the main
// window, which answers a locked vault with its login page.
Item {
    id: window
    width: 400
    height: 500

    TestCase {
        id: test
        name: "EmptyList"
        when: windowShown

        function findNamed(item, name) {
            if (!item)
                return null
            if (item.objectName === name)
                return item
            const children = item.children || []
            for (let i = 0; i < children.length; ++i) {
                const found = findNamed(children[i], name)
                if (found)
                    return found
            }
            if (item.contentItem && item.contentItem !== item) {
                const inContent = findNamed(item.contentItem, name)
                if (inContent)
                    return inContent
            }
            return null
        }

        // The empty state: the back end's picture and text, "Loading…" with
        // no picture while it loads, and nothing at all while locked.
        function test_ze_theEmptyStateAndLoading() {
            const list = emptyList.createObject(window, { width: 300, height: 400 })
            const state = findNamed(list, "emptyState")
            const text = findNamed(list, "emptyText")
            const picture = findNamed(list, "emptyPicture")
            verify(state.visible)
            verify(!list.listView.visible)
            compare(text.text, "Loading…")
            verify(!picture.visible)
            list.backend.loading = false
            compare(text.text, "Nothing in this tag")
            verify(picture.visible)
            compare(String(picture.source), "image://customicon/empty.png")
            cPrimaryVault.state = KelvraEnum.VaultState_Locked
            list.backend.reloadEmptyIndicator(false)
            verify(!state.visible)
            verify(!list.listView.visible)
            cPrimaryVault.state = KelvraEnum.VaultState_Ready
            list.destroy()
        }

        // The empty-state picture follows a theme switched while the list is empty.
        function test_zf_theEmptyPictureFollowsTheTheme() {
            const list = themedEmptyList.createObject(window, { width: 300, height: 400 })
            list.backend.loading = false
            const picture = findNamed(list, "emptyPicture")
            compare(String(picture.source), "image://customicon/empty-light.png")
            stylePreferences.useDarkTheme = true
            KelvraStyle.changeTheme()
            compare(String(picture.source), "image://customicon/empty-dark.png")
            stylePreferences.useDarkTheme = false
            KelvraStyle.changeTheme()
            compare(String(picture.source), "image://customicon/empty-light.png")
            list.destroy()
        }
    }

    Component {
        id: emptyList
        ItemList { backend: StandInListBackend {} }
    }
    Component {
        id: themedEmptyList
        ItemList {
            backend: StandInListBackend {
                emptyIcon: "image://customicon/empty-%1.png".arg(stylePreferences.useDarkTheme ? "dark" : "light")
            }
        }
    }
}
