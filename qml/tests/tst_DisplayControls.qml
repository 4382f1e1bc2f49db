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

    function isCircleColour(image, x, y) {
        const c = image.pixel(x, y)
        return Math.abs(c.r - 0.8) < 0.1 && Math.abs(c.g - 0.2) < 0.1 && Math.abs(c.b - 0.2) < 0.1
    }

    // Points in the middle of the ring at the top, right, bottom and left.
    function ringPoints() { return [[50, 5], [95, 50], [50, 95], [5, 50]] }

    function test_arcIsDrawnClockwiseFromTheTop_data() {
        return [ { tag: "quarter", end: 100, drawn: [true, true, false, false] },
                 { tag: "three quarters", end: 280, drawn: [true, true, true, true] },
                 { tag: "half", end: 185, drawn: [true, true, true, false] },
                 { tag: "full", end: 360, drawn: [true, true, true, true] } ]
    }

    function test_arcIsDrawnClockwiseFromTheTop(row) {
        const totp = createTemporaryObject(totpComponent, testCase, { arcBegin: 0, arcEnd: row.end })
        waitForRendering(totp)
        wait(50)
        const image = grabImage(totp)
        console.log("IMG", image.width, image.height, JSON.stringify(image.pixel(50, 5)))
        const points = ringPoints()
        for (let i = 0; i < points.length; ++i)
            compare(isCircleColour(image, points[i][0], points[i][1]), row.drawn[i],
                    "point " + i + " at " + points[i])
        verify(!isCircleColour(image, 50, 50))
    }

    function test_pieFillsTheSector() {
        const totp = createTemporaryObject(totpComponent, testCase, { isPie: true, arcBegin: 0, arcEnd: 90 })
        waitForRendering(totp)
        wait(50)
        const image = grabImage(totp)
        verify(isCircleColour(image, 70, 30))
        verify(!isCircleColour(image, 30, 70))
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
