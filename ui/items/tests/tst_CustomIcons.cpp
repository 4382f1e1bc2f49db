/*
 * Checks that the icon model sends the right core commands and reads the replies strictly, and
 * that the cropper cuts a picture to a centred square and writes it to disk. The command test
 * keeps one model and changes the scripted replies as it goes, so its steps depend on their order.
 * Saving a grabbed item finishes later, through a signal, so those tests wait on a spy. The output
 * folder is static and shared by the croppers, which is why tests set it themselves and the last
 * one puts it back.
 */
#include "CoreEcho.h"
#include "CoreRefusal.h"
#include "items/icons/CustomIconModel.h"
#include "items/icons/ImageCropper.h"

#include "FakeBridge.h"

#include <QJsonArray>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// The custom-icon commands over the scripted core, and the icon cropper on a real scene.
class CustomIconsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

private slots:
    void listsSavesAndDeletesThroughTheCore()
    {
        FakeBridge fake;
        CustomIconModel model(&fake.bridge);
        // No reply is scripted yet, and the list comes back empty.
        QVERIFY(model.getAllCustomIconsForItems().isEmpty());
        fake.core->reply(
            "icon/get_all_custom_icons",
            QJsonObject{
                {"success", false},
                {"icons",
                 QJsonArray{QJsonObject{{"path", "/data/icons/a b.png"}, {"uuid", "u1"}, {"vault_uuid", "primary"}},
                            QJsonObject{{"path", 7}}}}});
        const QVariantList icons = model.getAllCustomIconsForVault();
        // Both icons come out although the reply says success false: the list goes by the "icons"
        // array.
        QCOMPARE(icons.size(), 2);
        QCOMPARE(icons.first().toMap(), (QVariantMap{{"path", "image://customicon/customiconpath_/data/icons/a b.png"},
                                                     {"uuid", "u1"},
                                                     {"vault_uuid", "primary"}}));
        // A path that is not a string, here the number 7, counts as empty, so the image address
        // ends right after its prefix.
        QCOMPARE(icons.last().toMap().value("path").toString(), QString("image://customicon/customiconpath_"));
        const auto lists = fake.core->commands("icon/get_all_custom_icons");
        // The list for items asks for type 0, the list for vaults for type 1.
        QCOMPARE(lists.first().command.value("data").toObject().value("type").toInt(), 0);
        QCOMPARE(lists.last().command.value("data").toObject().value("type").toInt(), 1);
        QCOMPARE(lists.last().command.value("vault_uuid").toString(), QString("all"));

        fake.core->reply("utils/generate_uuid", QJsonObject{{"uuid", "new-icon"}});
        fake.core->reply("icon/save_icon", QJsonObject{{"success", true}});
        QVERIFY(model.saveCustomIcon("file://" + dir.path() + "/temp_cropped.png", 0));
        const QJsonObject save = fake.core->commands("icon/save_icon").last().command;
        QCOMPARE(save.value("vault_uuid").toString(), QString("primary"));
        QCOMPARE(save.value("data").toObject(),
                 (QJsonObject{{"icon_uuid", "new-icon"}, {"path", dir.path() + "/temp_cropped.png"}, {"type", 0}}));
        fake.core->reply("icon/save_icon", coreRefusal("", -1));
        QVERIFY(!model.saveCustomIcon("/x.png", 1, "vault-2"));
        QCOMPARE(fake.core->commands("icon/save_icon").last().command.value("vault_uuid").toString(),
                 QString("vault-2"));

        // "yes" is a string, not the JSON value true, so it does not count as success.
        fake.core->reply("icon/delete_icon", QJsonObject{{"success", "yes"}});
        QVERIFY(!model.deleteCustomIcon("u1"));
        fake.core->reply("icon/delete_icon", QJsonObject{{"success", true}});
        QVERIFY(model.deleteCustomIcon("u1"));
        QCOMPARE(fake.core->commands("icon/delete_icon").last().command.value("data").toObject().value("icon_uuid"),
                 QJsonValue("u1"));
        // A domain without a stored icon is answered, with no address.
        QString favUrl;
        // `favUrl` is captured by reference, so setting it later changes the answer without
        // scripting a new reply.
        fake.core->reply("icon/get_fav_url_for_domain", [&favUrl](const RecordedCommand& sent) {
            return CoreEcho::echoed(sent.command, {{"success", true}, {"fav_url", favUrl}});
        });
        QVERIFY(!model.checkIfFavIconExistsForDomain("example.com"));
        favUrl = "https://icons.test/example.png";
        QVERIFY(model.checkIfFavIconExistsForDomain("example.com"));

        // The last argument, "all", does not appear in the data; that names the two vaults and the
        // icon.
        copyCustomIconToVault(fake.bridge, "u1", "primary", "vault-2", "all");
        const QJsonObject copy = fake.core->commands("icon/copy_icon_vault").last().command;
        QCOMPARE(copy.value("data").toObject(),
                 (QJsonObject{{"src_vault_uuid", "primary"}, {"target_vault_uuid", "vault-2"}, {"uuid", "u1"}}));
    }

    void croppingKeepsTheCentredSquare_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("cut");
        QTest::newRow("wide") << QSize(300, 200) << QPoint(50, 0);
        // The offset is half the surplus, rounded down: (400 - 201) / 2 is 99. For the wide
        // picture it is (300 - 200) / 2, which is 50.
        QTest::newRow("tall") << QSize(201, 400) << QPoint(0, 99);
        // Smaller than the icon, so this one is scaled up from 50 to 200.
        QTest::newRow("small square") << QSize(50, 50) << QPoint(0, 0);
    }

    void croppingKeepsTheCentredSquare()
    {
        QFETCH(QSize, size);
        QFETCH(QPoint, cut);
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::blue);
        // The kept square is as wide as the shorter edge.
        const int side = std::min(size.width(), size.height());
        // The square that is kept is red; only red is left after the crop.
        for (int y = cut.y(); y < cut.y() + side; ++y)
            for (int x = cut.x(); x < cut.x() + side; ++x)
                image.setPixel(x, y, qRgb(255, 0, 0));
        const QImage icon = ImageCropper::croppedIcon(image);
        QCOMPARE(icon.size(), QSize(200, 200));
        // The corners are where a shifted cut would let blue in and pull red below 255.
        for (const QPoint& point : {QPoint(0, 0), QPoint(199, 199), QPoint(0, 199), QPoint(100, 100)})
            QCOMPARE(QColor(icon.pixel(point)).red(), 255);
    }

    void grabbedItemBecomesTheIconFile()
    {
        ImageCropper::setOutputFolder(dir.path() + "/");
        QQuickView view;
        view.resize(300, 200);
        // The parent puts the item into the window's scene; an item outside a window cannot be
        // grabbed.
        auto* rectangle = new QQuickItem(view.contentItem());
        rectangle->setSize(QSizeF(300, 200));
        view.setColor(Qt::green);
        view.show();
        // Grabbing needs a window that is really on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ImageCropper cropper;
        QSignalSpy saved(&cropper, &ImageCropper::imageSaved);
        cropper.saveImage(rectangle);
        QVERIFY(saved.wait(5000));
        const QString path = saved.first().at(0).toString();
        QCOMPARE(path, dir.path() + "/temp_cropped.png");
        QCOMPARE(QImage(path).size(), QSize(200, 200));
        // A second save writes over the same file and still signals, so whoever shows the icon
        // cannot tell a new picture by its path.
        cropper.saveImage(rectangle);
        QVERIFY(saved.wait(5000));
        QCOMPARE(saved.last().at(0).toString(), path);
        cropper.saveImage(nullptr);
        // The whole 200 ms must pass without a signal for the missing item.
        QVERIFY(!saved.wait(200));
    }

    // A missing item or a folder that cannot be written is reported, not dropped.
    void aPictureThatCannotBeSavedIsReported()
    {
        QQuickView view;
        view.resize(300, 200);
        auto* rectangle = new QQuickItem(view.contentItem());
        rectangle->setSize(QSizeF(300, 200));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        ImageCropper cropper;
        QSignalSpy saved(&cropper, &ImageCropper::imageSaved);
        QSignalSpy failed(&cropper, &ImageCropper::imageSaveFailed);
        cropper.saveImage(nullptr);
        // A null item fails at once, within the call, so no waiting is needed.
        QCOMPARE(failed.count(), 1);
        ImageCropper::setOutputFolder(dir.path() + "/missing/folder/");
        // Here the grab itself can work and the writing fails, because the folder does not exist;
        // the signal therefore comes later.
        cropper.saveImage(rectangle);
        QVERIFY(failed.wait(5000));
        QCOMPARE(failed.count(), 2);
        QCOMPARE(saved.count(), 0);
        ImageCropper::setOutputFolder(dir.path() + "/");
    }
};

QTEST_MAIN(CustomIconsTest)
#include "tst_CustomIcons.moc"
