// The item page over the real core: a login's one-time-code field shows the
// code of the current period with its countdown, and never the key it is made from;
// values that look like markup are shown as they were typed.
#include "items/editor/EditModel.h"
#include "items/icons/FontIconProvider.h"
#include "items/models/EditFieldsModel.h"
#include "items/page/DetailModel.h"

#include "unlock/lock/ClipboardManager.h"

#include "shell/bridge/CommandProcessorUI.h"
#include "shell/bridge/NotificationManagerUI.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/worker/UtilityWorker.h"

#include "RealItemsCore.h"
#include "VisualTree.h"
#include "WindowObjects.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>

namespace {

const QString kKey = QStringLiteral("JBSWY3DPEHPK3PXP");
const QString kNewKey = QStringLiteral("GEZDGNBVGY3TQOJQ");
const QString kLabel = QStringLiteral("One-time code");

} // namespace

class DetailOneTimeCodeTest : public QObject, RealItemsCore {
    Q_OBJECT
    std::unique_ptr<DetailModel> detail;
    std::unique_ptr<EditModel> editor;
    std::unique_ptr<UtilityWorker> utility;
    std::unique_ptr<ClipboardManager> clipboard;
    std::unique_ptr<WindowObjects> window;
    std::unique_ptr<QQuickView> view;
    QString uuid;

    QQuickItem* find(const QString& name) const { return VisualTree::find(view->rootObject(), name); }
    QString text(const QString& name) const
    {
        QQuickItem* item = find(name);
        return item ? item->property("text").toString() : QString();
    }

    // What the page's items show; the decrypters hold the plain value for the page and draw nothing.
    static void collectTexts(QQuickItem* item, QStringList* texts)
    {
        if (!item->inherits("SecureText"))
            texts->append(item->objectName() + ": " + item->property("text").toString());
        for (QQuickItem* child : item->childItems())
            collectTexts(child, texts);
    }

    QString coreCode(const QString& key = kKey) const { return bridge->generateTotp(key); }

    // A click where a person would click: at the item's centre in the window.
    bool click(QQuickItem* item, Qt::MouseButton button = Qt::LeftButton)
    {
        if (!item || !QTest::qWaitFor([item] { return item->isVisible() && item->isEnabled(); }))
            return false;
        const QPoint at = item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
        if (!view->contentItem()->contains(at))
            return false;
        QTest::mouseClick(view.get(), button, {}, at);
        return true;
    }

    // The editor of the shown item, opened by the page's Edit button.
    bool openEditor()
    {
        QSignalSpy opened(detail.get(), &DetailModel::showEditPage);
        return click(find("editButton")) && opened.count() == 1 && editor->itemMap().value("uuid").toString() == uuid;
    }

    // Stores `key` in the editor's one-time-code field and saves the item.
    bool saveKey(const QString& key)
    {
        bool hasCodeField = false;
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "totp") {
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(key));
                hasCodeField = true;
            }
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        editor->saveAction();
        return hasCodeField && saved.count() == 1;
    }

private slots:
    void initTestCase()
    {
        QString error;
        QVERIFY2(openVault(&error), qPrintable(error));
        registerScreens();
        window = std::make_unique<WindowObjects>(bridge.get(), events.get(), root.path());
        KelvraStyle::registerKelvraStyle(window->preferences.get());
        detail = std::make_unique<DetailModel>(services());
        editor = std::make_unique<EditModel>(services());
        utility = std::make_unique<UtilityWorker>(bridge.get());
        clipboard = std::make_unique<ClipboardManager>(nullptr, nullptr);
        // As the program's item components link the page to the editor.
        connect(detail.get(), &DetailModel::showEditPage, editor.get(), &EditModel::showEditPageWithUUID);

        editor->showEditPageWithTemplate("login.default", "primary");
        uuid = editor->itemMap().value("uuid").toString();
        editor->setItemTitle("Mail");
        QVERIFY(saveKey(kKey));
        QVERIFY(!coreCode().isEmpty());

        view = screenView(window->contextObjects() +
                          QList<QPair<QString, QObject*>>{{"gDetailModel", detail.get()},
                                                          {"gUtilityWorker", utility.get()},
                                                          {"gClipboardManager", clipboard.get()}});
        view->engine()->addImageProvider("fonticon", new FontIconProvider);
        view->setResizeMode(QQuickView::SizeRootObjectToView);
        view->resize(600, 700);
        view->setSource(QUrl::fromLocalFile(QString(ITEMS_QML_DIR) + "/ItemPage.qml"));
        QVERIFY(view->rootObject());
        view->show();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
        detail->handleItemSelected(QVariantMap{{"uuid", uuid}, {"vault_uuid", "primary"}});
        QTRY_COMPARE(text("detailTitle"), QString("Mail"));
    }

    void showsTheCoreCodeWithItsCountdown()
    {
        const QString name = "detailValue_" + kLabel;
        QTRY_VERIFY(!text(name).isEmpty());
        // At a turn of the period the page and the core may read different steps.
        QTRY_COMPARE(text(name), coreCode());
        QCOMPARE(text(name).size(), 6);

        QQuickItem* countdown = find("countdown_" + kLabel);
        QVERIFY(countdown);
        QVERIFY(countdown->isVisible());
        const int left = countdown->property("text").toInt();
        QVERIFY2(left >= 1 && left <= 30, qPrintable(QString::number(left)));

        QStringList texts;
        collectTexts(view->rootObject(), &texts);
        for (const QString& shown : texts)
            QVERIFY2(!shown.contains(kKey, Qt::CaseInsensitive), qPrintable(shown));
    }

    void copyPutsTheCodeOnTheClipboard()
    {
        QGuiApplication::clipboard()->clear();
        QQuickItem* copy = find("copy_" + kLabel);
        QVERIFY(copy);
        QTRY_COMPARE(text("detailValue_" + kLabel), coreCode());
        QVERIFY(click(copy));
        QTRY_VERIFY(!QGuiApplication::clipboard()->text().isEmpty());
        const QString copied = QGuiApplication::clipboard()->text();
        QVERIFY(copied != kKey);
        QCOMPARE(copied, coreCode());
    }

    // The code is made again when the period turns, without the item being opened again.
    void aNewPeriodShowsTheNewCode()
    {
        const qint64 step = QDateTime::currentSecsSinceEpoch() / 30;
        QTRY_VERIFY_WITH_TIMEOUT(QDateTime::currentSecsSinceEpoch() / 30 > step, 32000);
        QTRY_COMPARE_WITH_TIMEOUT(text("detailValue_" + kLabel), coreCode(), 3000);
        QCOMPARE(find("detailPage")->property("totpStep").toLongLong(), QDateTime::currentSecsSinceEpoch() / 30);
    }

    // A changed key shows its own code; the earlier key stays concealed in the field's history.
    void historyConcealsEarlierKeys()
    {
        QVERIFY(openEditor());
        QVERIFY(saveKey(kNewKey));
        QTRY_COMPARE(text("detailValue_" + kLabel), coreCode(kNewKey));

        QQuickItem* value = find("detailValue_" + kLabel);
        QVERIFY(value);
        QObject* menu = value->findChild<QObject*>("valueMenu_" + kLabel);
        QVERIFY(menu);
        // A right click on the value offers its history.
        QVERIFY(click(find("valueArea_" + kLabel), Qt::RightButton));
        QTRY_VERIFY(menu->property("opened").toBool());
        auto* history = menu->findChild<QQuickItem*>("historyEntry");
        QVERIFY(history);
        QVERIFY(click(history));
        QTRY_VERIFY(!menu->property("visible").toBool());
        QTRY_VERIFY(find("historyViewer")->isVisible());
        QVERIFY(find("historyValue_0"));
        QCOMPARE(text("historyValue_0"), QString(6, QChar(0x2022)));
        QVERIFY(!find("revealHistory")->isVisible());

        QStringList texts;
        collectTexts(view->rootObject(), &texts);
        for (const QString& shown : texts)
            QVERIFY2(!shown.contains(kKey, Qt::CaseInsensitive) && !shown.contains(kNewKey, Qt::CaseInsensitive),
                     qPrintable(shown));
    }

    // A synced or shared value is outside input: markup in it is text, and an image
    // it names is never fetched.
    void markupInValuesIsShownAsTyped()
    {
        QTcpServer images;
        QVERIFY(images.listen(QHostAddress::LocalHost));
        const QString markup =
            QString("<b>Mail</b><img src=\"http://127.0.0.1:%1/seen.png\">").arg(images.serverPort());
        QVERIFY(find("closeHistory"));
        QVERIFY(click(find("closeHistory")));
        QVERIFY(openEditor());
        editor->setItemTitle(markup);
        bool hasUserName = false;
        for (int i = 0; i < editor->fieldsModel()->rowCount(); ++i)
            if (editor->fieldsModel()->get(i).toMap().value("type") == "username") {
                editor->fieldsModel()->setValue(i, bridge->encryptToProtectedText(markup));
                hasUserName = true;
            }
        QVERIFY(hasUserName);
        QSignalSpy saved(editor.get(), &EditModel::saveSucceeded);
        editor->saveAction();
        QCOMPARE(saved.count(), 1);
        QTRY_COMPARE(text("detailTitle"), markup);
        for (const QString& name : {QString("detailTitle"), QString("detailValue_Username")}) {
            QQuickItem* label = find(name);
            QVERIFY2(label, qPrintable(name));
            QTRY_COMPARE(label->property("text").toString(), markup);
        }
        QTest::qWait(1500);
        QVERIFY2(!images.hasPendingConnections(), "the page fetched an image named in a value");
    }

    void cleanupTestCase()
    {
        view.reset();
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.isEmpty() ? QString() : warnings.first().toString()));
    }
};

QTEST_MAIN(DetailOneTimeCodeTest)
#include "tst_DetailOneTimeCode.moc"
