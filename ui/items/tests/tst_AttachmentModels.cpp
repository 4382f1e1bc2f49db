/*
 * Drives the two attachment list models over a scripted core and checks both the rows they hold
 * and the commands they send. Before each test init() builds a new core that numbers its ids from
 * new-1 and accepts the attachment commands; a test that needs a refusal replaces a reply midway.
 * Most editor tests follow one path: set the stored rows, add files from disk, remove or reorder,
 * save, then read the recorded commands. The temporary folder outlives the single test, so file()
 * writes over a name that was used before.
 */
#include "CoreRefusal.h"
#include "items/models/DetailAttachmentsModel.h"
#include "items/models/EditAttachmentsModel.h"

#include "FakeBridge.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A stored row as the core would list it. The name comes from the uuid, so attachment("a", 2) is
// a.txt with order 2; the order travels under the key "orde", which the models read by that
// spelling.
QVariantMap attachment(const QString& uuid, int order)
{
    return {{"uuid", uuid},         {"item_uuid", "item-1"}, {"name", uuid + ".txt"},   {"size", 10},
            {"mime", "text/plain"}, {"orde", order},         {"updated_at", 1700000000}};
}

// A noisy picture whose PNG form is larger than an attachment may be.
QByteArray largePng()
{
    // 1800 x 1000 pixels at three colour bytes each are 5.4 million bytes, and random noise hardly
    // compresses, so the PNG stays about that large.
    QImage image(1800, 1000, QImage::Format_RGB32);
    // A fixed seed gives the same picture, and so the same file size, on each run.
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | 0xFF000000u;
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // For PNG, quality 0 asks Qt for the strongest compression, so the size is not owed to a lazy
    // encoder.
    image.save(&buffer, "PNG", 0);
    return bytes;
}

} // namespace

// The attachment lists of the item page and of the editor, over the scripted core.
class AttachmentModelsTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<FakeBridge> fake;
    int uuidCount = 0;

    // Writes a file into the temporary folder and returns its full path, or an empty string when
    // it could not be opened or written whole.
    QString file(const QString& name, const QByteArray& content)
    {
        QFile out(dir.filePath(name));
        if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
            return {};
        return out.fileName();
    }

    // An editor model bound to item-1 in the primary vault, with no rows set yet. It works through
    // the bridge of the current `fake`, so it must not be kept beyond the test that made it.
    std::unique_ptr<EditAttachmentsModel> editor()
    {
        auto model = std::make_unique<EditAttachmentsModel>(&fake->bridge, dir.path() + "/temp/");
        model->setItemUuid("item-1");
        model->setVaultUuid("primary");
        return model;
    }

    // Flattens rows to "name=order" texts in list position, so one comparison checks both where a
    // row stands and which number it carries.
    static QStringList orders(const QVariantList& rows)
    {
        QStringList list;
        for (const QVariant& row : rows)
            list.append(row.toMap().value("name").toString() + "=" + row.toMap().value("orde").toString());
        return list;
    }

private slots:
    void init()
    {
        fake = std::make_unique<FakeBridge>();
        uuidCount = 0;
        QDir(dir.path()).mkpath("temp");
        // Ids follow the order of the requests: the first one of a test is new-1, the next new-2.
        // Tests rely on this to name the rows they added.
        fake->core->reply("utils/generate_uuid", [this](const RecordedCommand&) {
            return QJsonObject{{"uuid", QString("new-%1").arg(++uuidCount)}};
        });
        for (const char* action : {"attachment/add_attachment", "attachment/update_attachment",
                                   "attachment/delete_attachment", "attachment/rename_attachment"})
            fake->core->reply(action, QJsonObject{{"success", true}});
        // The core answers a saved file with where it wrote it.
        fake->core->reply("attachment/get_data", [](const RecordedCommand& sent) {
            return QJsonObject{{"success", true}, {"path", sent.command.value("data").toObject().value("path")}};
        });
    }

    void sizeTexts()
    {
        DetailAttachmentsModel model(&fake->bridge);
        // Below 1024 the number is shown as it is, negative ones too. KB drops the fraction
        // (1048575 bytes are 1023.99 KB, shown as 1023), while MB is rounded to one significant
        // digit: 1.5 becomes 2, and 25 becomes 3e+01.
        const struct {
            qlonglong size;
            const char* text;
        } cases[] = {{1023, "1023 Bytes"}, {-5, "-5 Bytes"},  {1024, "1 KB"},         {1048575, "1023 KB"},
                     {1048576, "1 MB"},    {1572864, "2 MB"}, {26214400, "3e+01 MB"}, {0, "0 Bytes"}};
        for (const auto& c : cases)
            QCOMPARE(model.getStringFromSize(c.size), QString(c.text));
        // Time 0 means no time and gives an empty text, not a date in 1970.
        QCOMPARE(model.getStringFromTime(0), QString());
    }

    void pageListRenamesAndSavesThroughTheCore()
    {
        DetailAttachmentsModel model(&fake->bridge);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy count(&model, &DetailAttachmentsModel::attCountChanged);
        model.setVaultUuid("primary");
        // The separator is a row like the others: it counts towards attCount and puts "b" at index
        // 2. One call signals the count once, not once per row.
        model.setAttachments({attachment("a", 2), QVariantMap{{"type", "separator"}}, attachment("b", 3)});
        QCOMPARE(model.attCount(), 3);
        QCOMPARE(count.count(), 1);
        QCOMPARE(model.indexOfUuid("b"), 2);
        QCOMPARE(model.indexOfUuid("zz"), -1);
        // Role 257 gives nothing in this model, whereas the editor's model answers it with the
        // name.
        QVERIFY(!model.data(model.index(0), 257).isValid());

        // The file URL is turned into a plain path before it is sent, so %20 arrives as a space.
        QVERIFY(model.saveToDisk("file://" + dir.path() + "/out%20file.txt", "a"));
        const QJsonObject data = fake->core->commands("attachment/get_data").last().command.value("data").toObject();
        QCOMPARE(data.value("path").toString(), dir.path() + "/out file.txt");
        QCOMPARE(data.value("vault_uuid").toString(), QString("primary"));
        // Only a local absolute path goes to the core.
        for (const char* path : {"relative/out.txt", "C:\\Users\\x\\out.txt", "smb://host/share/out.txt", ""})
            QVERIFY2(!model.saveToDisk(path, "a"), path);
        // Still one command, the accepted save from above: the refused paths were stopped before
        // the core.
        QCOMPARE(fake->core->commands("attachment/get_data").size(), 1);

        QVERIFY(model.renameAttachment("new name.txt", "b"));
        fake->core->reply("attachment/rename_attachment", coreRefusal("no"));
        QVERIFY(!model.renameAttachment("x", "b"));
        // The row says b.txt even though the first rename was accepted: the model passes the new
        // name to the core and leaves its own row as it was.
        QCOMPARE(model.get(2).toMap().value("name").toString(), QString("b.txt"));
    }

    void addedFilesAreNumberedAfterTheStoredOnes()
    {
        auto model = editor();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setAttachments({});
        const QStringList files{file("one.txt", "1"), file("two.txt", "22"), file("three.txt", "333")};
        model->addAttachmentsFromFileUrls(files);
        // With no stored rows the numbering starts at 2. After stored rows it goes on from their
        // order, as below, where 7 is followed by 8.
        QCOMPARE(orders(model->rows()), (QStringList{"one.txt=2", "two.txt=3", "three.txt=4"}));
        QCOMPARE(model->attachmentCount(), 3);
        QCOMPARE(model->added().size(), 3);
        const QVariantMap first = model->get(0).toMap();
        QCOMPARE(first.value("uuid").toString(), QString("new-1"));
        QCOMPARE(first.value("mime").toString(), QString("text/plain"));
        QCOMPARE(first.value("path").toString(), files.first());
        QCOMPARE(model->data(model->index(1), 257).toString(), QString("two.txt"));
        // Row 1 has order 3, so the 2 here is the size of its two bytes.
        QCOMPARE(model->data(model->index(1), 258).toInt(), 2);

        model->setAttachments({attachment("s", 7)});
        // Setting the stored rows starts over and forgets files that were added but not saved.
        QVERIFY(model->added().isEmpty());
        model->addAttachmentsFromFileUrls({"file://" + files.at(0)});
        QCOMPARE(model->get(1).toMap().value("orde").toInt(), 8);
    }

    void emptyAndUnreadableFilesAreSkipped()
    {
        auto model = editor();
        model->setAttachments({});
        QSignalSpy couldNotRead(model.get(), &EditAttachmentsModel::attachmentCouldNotRead);
        QSignalSpy large(model.get(), &EditAttachmentsModel::attachmentIsLarge);
        const QString empty = file("empty.txt", "");
        model->addAttachmentsFromFileUrls({empty});
        // A call that brings nothing but an empty file is reported; in the next call a good file
        // stands beside it, and the empty one is dropped without a signal.
        QCOMPARE(couldNotRead.count(), 1);
        model->addAttachmentsFromFileUrls({empty, file("good.txt", "g")});
        QCOMPARE(couldNotRead.count(), 1);
        // good.txt was second in its call and gets 3, not 2: a skipped file still uses up its
        // number.
        QCOMPARE(orders(model->rows()), (QStringList{"good.txt=3"}));
        // A missing file is named as unreadable, and the other files of the call are still added.
        model->addAttachmentsFromFileUrls({dir.path() + "/missing.txt", file("later.txt", "l")});
        QCOMPARE(couldNotRead.count(), 2);
        QCOMPARE(couldNotRead.last().at(0).toString(), dir.path() + "/missing.txt");
        QCOMPARE(large.count(), 0);
        QCOMPARE(model->rowCount(), 2);

        // This model was given no item, vault or stored rows, and it takes no files.
        EditAttachmentsModel unbound(&fake->bridge, dir.path() + "/temp/");
        unbound.addAttachmentsFromFileUrls({file("x.txt", "x")});
        QCOMPARE(unbound.rowCount(), 0);
    }

    void largeFilesAreShrunkOrRefused()
    {
        auto model = editor();
        model->setAttachments({});
        QSignalSpy large(model.get(), &EditAttachmentsModel::attachmentIsLarge);
        const QByteArray png = largePng();
        QVERIFY(png.size() > EditAttachmentsModel::kMaxAttachmentBytes);
        model->addAttachmentsFromFileUrls({file("photo.png", png)});
        QCOMPARE(large.count(), 0);
        const QVariantMap row = model->get(0).toMap();
        // The smaller copy goes to the temp folder under "temp_" and the old file name, so it ends
        // in .png although its content is now JPEG.
        QCOMPARE(row.value("path").toString(), dir.path() + "/temp/temp_photo.png");
        QFile shrunk(row.value("path").toString());
        QVERIFY(shrunk.open(QIODevice::ReadOnly));
        QVERIFY(shrunk.size() <= EditAttachmentsModel::kMaxAttachmentBytes);
        // FF D8 FF is how a JPEG file starts.
        QVERIFY(shrunk.peek(3) == QByteArray("\xFF\xD8\xFF"));
        // The row tells what is stored: the re-encoded picture.
        QCOMPARE(row.value("size").toLongLong(), shrunk.size());
        QCOMPARE(row.value("mime").toString(), QString("image/jpeg"));
        QCOMPARE(row.value("name").toString(), QString("photo.png"));

        // Both files are 6 MiB, over the limit, and neither is shrunk: each is refused with its
        // own signal, and the photo stays the single row.
        QByteArray gif("GIF89a");
        gif.append(QByteArray(6 * 1024 * 1024, 'x'));
        const QByteArray text(6 * 1024 * 1024, 'a');
        model->addAttachmentsFromFileUrls({file("big.gif", gif), file("big.txt", text)});
        QCOMPARE(large.count(), 2);
        QCOMPARE(model->rowCount(), 1);
    }

    void removalsAndNewOrderReachTheCoreOnSave()
    {
        auto model = editor();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        model->setAttachments({attachment("a", 1), attachment("b", 2), attachment("c", 3)});
        model->addAttachmentsFromFileUrls({file("n.txt", "n"), file("m.txt", "m")});
        // new-1 is n.txt, which the core has not stored, so it just leaves the added list. "b" is
        // stored and must be remembered as removed. Index 42 is out of range and changes nothing.
        model->remove(model->indexOfUuid("new-1"));
        model->remove(model->indexOfUuid("b"));
        model->remove(42);
        QCOMPARE(model->removed().size(), 1);
        QCOMPARE(model->added().size(), 1);
        QCOMPARE(model->attachmentCount(), 3);
        // Only rows whose order differs are marked; positions stay.
        model->rearrangeWithOrderedUUids({"a", "c", "new-2"});
        // "a" keeps 1, "c" goes from 3 to 2 to close the gap left by "b", and m.txt moves up to 3
        // behind it.
        QCOMPARE(orders(model->rows()), (QStringList{"a.txt=1", "c.txt=2", "m.txt=3"}));
        QVERIFY(!model->get(0).toMap().contains("changed"));
        QCOMPARE(model->get(1).toMap().value("changed").toInt(), 1);

        QString error;
        QVERIFY(model->saveAttachments(&error));
        const auto adds = fake->core->commands("attachment/add_attachment");
        QCOMPARE(adds.size(), 1);
        const QJsonArray added = adds.first().command.value("data").toObject().value("attachments").toArray();
        QCOMPARE(added.size(), 1);
        QCOMPARE(added.first().toObject().value("uuid").toString(), QString("new-2"));
        QCOMPARE(added.first().toObject().value("orde").toInt(), 3);
        const auto updates = fake->core->commands("attachment/update_attachment");
        // m.txt got a new order too, but it travels with its final number in the add command, so
        // the update names just "c".
        QCOMPARE(updates.size(), 1);
        const QJsonArray changed = updates.first().command.value("data").toObject().value("attachments").toArray();
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().toObject().value("uuid").toString(), QString("c"));
        QStringList deleted;
        for (const RecordedCommand& command : fake->core->commands("attachment/delete_attachment")) {
            const QJsonObject data = command.command.value("data").toObject();
            QCOMPARE(data.value("item_uuid").toString(), QString("item-1"));
            deleted.append(data.value("uuid").toString());
        }
        QCOMPARE(deleted, (QStringList{"b"}));
        QVERIFY(!model->hasPendingChanges());
    }

    // A new order alone is a change to save, and no longer one once it is stored.
    void aNewOrderAloneIsPendingUntilSaved()
    {
        auto model = editor();
        model->setAttachments({attachment("a", 1), attachment("b", 2)});
        model->rearrangeWithOrderedUUids({"a", "b"});
        // Naming the order the rows already have marks nothing.
        QVERIFY(!model->hasPendingChanges());
        model->rearrangeWithOrderedUUids({"b", "a"});
        QVERIFY(model->hasPendingChanges());
        fake->core->reply("attachment/update_attachment", coreRefusal());
        QVERIFY(!model->saveAttachments());
        // A refused save keeps the marks, so the second save can send the same order again.
        QVERIFY(model->hasPendingChanges());
        fake->core->reply("attachment/update_attachment", QJsonObject{{"success", true}});
        QVERIFY(model->saveAttachments());
        QVERIFY(!model->hasPendingChanges());
        // The rows keep their places after the save; the new order shows in the numbers alone.
        QCOMPARE(orders(model->rows()), (QStringList{"a.txt=2", "b.txt=1"}));
    }

    void refusedChangesStayPendingAndAreReported()
    {
        auto model = editor();
        model->setAttachments({attachment("a", 1)});
        model->addAttachmentsFromFileUrls({file("n.txt", "n")});
        model->remove(0);
        QCOMPARE(model->removed().size(), 1);
        fake->core->reply("attachment/add_attachment", coreRefusal("Attachment is very large."));
        fake->core->reply("attachment/delete_attachment", coreRefusal());
        QString error;
        // The add and the delete are both refused, and the text handed back is the one from the
        // add.
        QVERIFY(!model->saveAttachments(&error));
        QCOMPARE(error, QString("Attachment is very large."));
        // Both lists survive the refusal, so nothing the user did is lost and a later save can try
        // again.
        QCOMPARE(model->added().size(), 1);
        QCOMPARE(model->removed().size(), 1);
        QVERIFY(model->hasPendingChanges());
    }
};

QTEST_MAIN(AttachmentModelsTest)
#include "tst_AttachmentModels.moc"
