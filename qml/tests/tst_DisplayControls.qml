import QtQuick 2.9
import QtTest 1.2
import "qrc:/qml/controls"
import "qrc:/qml/globals"
import "qrc:/qml/stubs/stubcipher.js" as Cipher

TestCase {
    id: testCase
    visible: true
    name: "DisplayControls"
    when: windowShown
    width: 400
    height: 400

    Component { id: totpComponent; TOTPControl { size: 100; lineWidth: 10; animationDuration: 0 } }

    // The surface is read back from the canvas itself: grabbing an item gives
    // an empty picture under the software renderer. The canvas draws unturned
    // (angle 0 at its right); the item's rotation of arcOffset - 90 puts angle 0
    // at the top.
    function drawnAt(totp, degrees, radius) {
        const canvas = totp.canvas
        const a = Math.PI * degrees / 180
        const x = Math.round(canvas.width / 2 + radius * Math.cos(a))
        const y = Math.round(canvas.height / 2 + radius * Math.sin(a))
        const d = canvas.getContext("2d").getImageData(x, y, 1, 1).data
        return d[3] > 200 && d[0] > 180 && d[1] < 90 && d[2] < 90
    }

    function painted(totp) {
        waitForRendering(totp)
        tryVerify(function () { return totp.canvas.available })
        wait(50)
    }

    function test_arcIsDrawnClockwiseFromTheTop_data() {
        return [ { tag: "quarter", end: 100, drawn: [true, true, false, false] },
                 { tag: "half", end: 185, drawn: [true, true, true, false] },
                 { tag: "three quarters", end: 280, drawn: [true, true, true, true] },
                 { tag: "full", end: 360, drawn: [true, true, true, true] } ]
    }

    function test_arcIsDrawnClockwiseFromTheTop(row) {
        const totp = createTemporaryObject(totpComponent, testCase, { arcBegin: 0, arcEnd: row.end })
        painted(totp)
        compare(totp.canvas.rotation, -90)
        const angles = [2, 90, 180, 268]
        for (let i = 0; i < angles.length; ++i)
            compare(drawnAt(totp, angles[i], 45), row.drawn[i], "angle " + angles[i])
        verify(!drawnAt(totp, 45, 0))
        totp.arcOffset = 30
        compare(totp.canvas.rotation, -60)
    }

    function test_pieFillsTheSector() {
        const totp = createTemporaryObject(totpComponent, testCase, { isPie: true, arcBegin: 0, arcEnd: 90 })
        painted(totp)
        verify(drawnAt(totp, 45, 20))
        verify(!drawnAt(totp, 200, 20))
    }

    Component { id: listComponent; PasswordList { width: 300; height: 300 } }

    function test_passwordListRows() {
        const list = createTemporaryObject(listComponent, testCase, { showCopyAction: true, showDeleteAction: true,
                                                                      showEmptyIndicator: true })
        verify(findChild(list, "emptyIndicator").visible)
        list.model.append({ title: "old", password: Cipher.encode("Pa55!"), updateTime: "today", uuid: "u1" })
        list.updateVisiblity()
        verify(!findChild(list, "emptyIndicator").visible)
        const spy = copySpy
        spy.clear()
        spy.target = list
        waitForRendering(list)
        const row = list.list.itemAtIndex(0)
        const label = findChild(row, "rowPassword")
        verify(label.masked)
        findChild(row, "showButton").clicked()
        verify(!label.masked)
        findChild(row, "copyButton").clicked()
        compare(spy.count, 1)
        compare(spy.signalArguments[0][0], "Pa55!")
        compare(row.menu.count, 2)
    }

    function test_passwordListWithoutActionsHasNoMenu() {
        const list = createTemporaryObject(listComponent, testCase)
        list.model.append({ title: "", password: Cipher.encode("x"), updateTime: "", uuid: "u1" })
        waitForRendering(list)
        const row = list.list.itemAtIndex(0)
        compare(row.menu.count, 0)
        verify(!row.popupMenu(1, 1))
    }

    SignalSpy { id: copySpy; signalName: "copyClicked" }
}
