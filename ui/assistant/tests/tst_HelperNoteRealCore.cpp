/*
 * Drives the assistant's edit and detail pages in a real window over a vault created in a
 * temporary folder, and checks that a note comes through typing, saving, reopening and display
 * unchanged. The vault is set up once on a bridge that both tests share, while each test builds
 * its own models on that bridge and hands them to the page before it loads. Stored notes are read
 * back by a direct core command, so the check does not lean on the page under test. QML warnings
 * gathered since the page load fail the test at its end.
 */
#include "HelperStandIns.h"
#include "RealVault.h"
#include "assistant/item/HelperEditModel.h"
#include "assistant/item/Helperdetailmodel.h"
#include "shell/bridge/CommandProcessorUI.h"
#include "shell/prefs/Preferences.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/secret/SecureText.h"

#include <QGuiApplication>
#include <QJsonObject>
#include <QKeyEvent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// A note with the characters that a wrong round trip loses first.
const QString kNote = QStringLiteral("  Gate \"4711\"\tü€ ");

// Needs a loaded page, since the root object is dereferenced at once; an unknown name gives null,
// which click() turns into a test failure.
QQuickItem* child(QQuickView& view, const char* name) { return view.rootObject()->findChild<QQuickItem*>(name); }

// Key presses that carry the characters themselves, as an input method sends them.
void type(QQuickView& view, const QString& text)
{
    // The key code is 0, so a text field can only go by the event's text. Each UTF-16 unit gets
    // its own press and release, which is enough for kNote, where ü and € are one unit each.
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QGuiApplication::sendEvent(&view, &press);
        QGuiApplication::sendEvent(&view, &release);
    }
}

void click(QQuickView& view, QQuickItem* item)
{
    // A failed check leaves only this helper; the calling test goes on with the failure recorded.
    QVERIFY(item);
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
}

} // namespace

// The assistant's item pages over the program's own core, which hands notes out
// and takes them in as protected text: a typed note is stored as typed, and the
// detail page shows it in clear.
class HelperNoteRealCoreTests : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // An import of Kelvra 1.0 offers this type only once it is registered, so this comes
        // before any test loads a page.
        qmlRegisterType<SecureText>("Kelvra", 1, 0, "SecureText");
        QString error;
        QVERIFY2(createRealVault(bridge_, root_.path(), &error), qPrintable(error));
        ProtectedText::setBridge(&bridge_);
    }
    // The static pointer would otherwise outlast bridge_, which dies with the test object.
    void cleanupTestCase() { ProtectedText::setBridge(nullptr); }

    void typedNoteIsStoredAndEditedExactly()
    {
        // Declared before the view, so the view and its bindings are destroyed first.
        HelperEditModel editor(HelperEditModel::Services{&bridge_, {}});
        editor.showEditPageWithTemplate("note.default", "primary");
        QQuickView view;
        view.rootContext()->setContextProperty("cHelperEditModel", &editor);
        show(view, "HelperEditPage.qml");
        click(view, child(view, "editTitle"));
        type(view, "Wifi");
        click(view, child(view, "editNote"));
        type(view, kNote);
        click(view, child(view, "editSaveButton"));
        const QString uuid = editor.item().value("uuid").toString();
        QCOMPARE(storedNote(uuid), kNote);

        // Opened again, the note reads in clear and an edit keeps the rest of it.
        editor.showEditPageWithUUID(uuid, "primary");
        QCOMPARE(child(view, "editNote")->property("text").toString(), kNote);
        click(view, child(view, "editNote"));
        // The click puts the cursor at the middle of the field; Ctrl+End moves it behind the last
        // character, so the "!" lands after the trailing space of kNote.
        QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
        type(view, "!");
        click(view, child(view, "editSaveButton"));
        QCOMPARE(storedNote(uuid), kNote + "!");
        QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join('\n')));
    }

    void detailPageShowsTheNoteInClear()
    {
        HelperEditModel editor(HelperEditModel::Services{&bridge_, {}});
        editor.showEditPageWithTemplate("note.default", "primary");
        editor.setItemTitle("Locker");
        // Only a pointer is passed, so the text ends at its first zero byte; kNote has none.
        CommandProcessorUI::Secret secret = Kelvra::makeSecureString(kNote.toUtf8().constData());
        editor.setItemNote(ProtectedText::protect(*secret));
        QVERIFY(editor.saveAction());

        Helperdetailmodel detail(Helperdetailmodel::Services{&bridge_, {}});
        detail.handleItemSelected({{"uuid", editor.item().value("uuid")}, {"vault_uuid", "primary"}}, "c1");
        // The window outlives the view, whose pages read it to the end.
        HelperStandIns::HelperWindow window;
        QQuickView view;
        view.rootContext()->setContextProperty("cHelperWindow", &window);
        view.rootContext()->setContextProperty("cHelperDetailModel", &detail);
        show(view, "HelperDetailPage.qml");
        QCOMPARE(child(view, "detailNote")->property("text").toString(), kNote);
        QVERIFY2(warnings_.isEmpty(), qPrintable(warnings_.join('\n')));
    }

private:
    // The page's own model must already be a context property, because setSource() evaluates the
    // bindings.
    void show(QQuickView& view, const char* page)
    {
        warnings_.clear();
        // Connected before the source is set, so errors from loading the page are caught as well.
        connect(view.engine(), &QQmlEngine::warnings, this, [this](const QList<QQmlError>& errors) {
            for (const QQmlError& e : errors)
                warnings_ << e.toString();
        });
        view.rootContext()->setContextProperty("cPreferences", &preferences_);
        view.rootContext()->setContextProperty("gVaultModel", &vaults_);
        view.setResizeMode(QQuickView::SizeRootObjectToView);
        view.resize(360, 600);
        view.setSource(QUrl::fromLocalFile(QStringLiteral(QML_DIR "/helper/") + page));
        QVERIFY2(view.rootObject(), qPrintable(warnings_.join('\n')));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // A text field receives keys only with active focus, which needs an active window.
        view.requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(&view));
    }

    QString storedNote(const QString& uuid)
    {
        const QJsonObject reply = bridge_.sendCommand({{"type", "item"},
                                                       {"action", "get_item"},
                                                       {"data", QJsonObject{{"uuid", uuid}, {"vault_uuid", "primary"}}},
                                                       {"vault_uuid", "primary"}});
        const auto note = ProtectedText::open(reply.value("item").toObject().value("note").toString());
        // The size is passed along, so the comparison covers every stored byte.
        return QString::fromUtf8(note->data(), static_cast<int>(note->size()));
    }

    // Declared before bridge_, so the folder is removed only after the bridge is gone.
    QTemporaryDir root_;
    CommandProcessorUI bridge_;
    QTemporaryDir settings_;
    Preferences preferences_{settings_.path()};
    // No vault list: the notes go to the primary vault.
    HelperStandIns::VaultList vaults_;
    QStringList warnings_;
};

QTEST_MAIN(HelperNoteRealCoreTests)
#include "tst_HelperNoteRealCore.moc"
