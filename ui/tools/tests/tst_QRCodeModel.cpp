#include "ScriptedToolsCore.h"

#include "tools/app/ToolsComponents.h"
#include "tools/qr/QRCodeModel.h"

#include "lists/vaults/VaultModel.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The symbol as the key-file page draws it: black cells on white, with the
// quiet zone a reader needs around it.
QImage render(const QRCodeModel& model, int cell = 6)
{
    const int size = model.getQrCodeSize();
    const int quiet = 4;
    QImage image((size + 2 * quiet) * cell, (size + 2 * quiet) * cell, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    for (int row = 0; row < model.rowCount(); ++row)
        if (model.data(model.index(row), QRCodeModel::FilledRole).toBool())
            painter.fillRect((quiet + row % size) * cell, (quiet + row / size) * cell, cell, cell, Qt::black);
    return image;
}

} // namespace

// The QR model's modules, read back from the drawn symbol by Debian's zbar.
class QRCodeModelTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    QString decode(const QImage& image)
    {
        const QString path = dir.filePath("symbol.png");
        if (!image.save(path))
            return "<not saved>";
        QProcess zbar;
        zbar.start(QStandardPaths::findExecutable("zbarimg"), {"--raw", "-q", path});
        if (!zbar.waitForFinished(20000))
            return "<timeout>";
        return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
    }

private slots:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable("zbarimg").isEmpty())
            QFAIL("zbarimg (zbar-tools) is missing");
    }

    void newModelHoldsTheSmallestSymbol()
    {
        QRCodeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.getQrCodeSize(), 21);
        QCOMPARE(model.rowCount(), 441);
        QCOMPARE(model.roleNames().value(257), QByteArray("filled"));
        // Row 0 and row size-1 are the top corners, row size starts the second line:
        // all inside finder patterns, whose outer ring is dark.
        QVERIFY(model.data(model.index(0), 257).toBool());
        QVERIFY(model.data(model.index(20), Qt::DisplayRole).toBool());
        QVERIFY(model.data(model.index(21), 12345).toBool());
        // Inside the top-left finder the second ring is light.
        QVERIFY(!model.data(model.index(21 + 1), 257).toBool());
        QCOMPARE(decode(render(model)), QString("a"));
    }

    // Every role reads the module; the colour roles give its colour, and a
    // font or a size, which a module has not, stays unset.
    void everyRoleReadsTheModule()
    {
        QRCodeModel model;
        const QModelIndex dark = model.index(0);
        const QModelIndex light = model.index(21 + 1);
        for (int role = 0; role <= Qt::UserRole + 300; ++role) {
            const QByteArray what = "role " + QByteArray::number(role);
            if (role == Qt::FontRole || role == Qt::SizeHintRole) {
                QVERIFY2(!model.data(dark, role).isValid(), what);
            } else if (role == Qt::BackgroundRole || role == Qt::ForegroundRole) {
                QCOMPARE(model.data(dark, role).value<QColor>(), QColor(Qt::black));
                QCOMPARE(model.data(light, role).value<QColor>(), QColor(Qt::white));
            } else {
                QVERIFY2(model.data(dark, role).toBool(), what);
                QVERIFY2(!model.data(light, role).toBool(), what);
                QCOMPARE(model.data(dark, role).type(), QVariant::Bool);
            }
        }
    }

    void keyFileTextIsEncodedAndDecodable()
    {
        QRCodeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        const QString keyText = "kelvra-keyfile:9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
        QVERIFY(model.setText(keyText));
        QCOMPARE(reset.count(), 1);
        QVERIFY(model.getQrCodeSize() > 21);
        QCOMPARE(model.rowCount(), model.getQrCodeSize() * model.getQrCodeSize());
        const QImage image = render(model);
        QCOMPARE(decode(image), keyText);
        image.save(QStringLiteral(SCREENSHOT_DIR "/qr-keyfile.png"));
    }

    void tooLongTextKeepsThePreviousSymbol()
    {
        QRCodeModel model;
        QVERIFY(model.setText("short"));
        const int size = model.getQrCodeSize();
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        QVERIFY(!model.setText(QString(1274, 'x')));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(model.getQrCodeSize(), size);
        QVERIFY(model.setText(QString(1273, 'x')));
        QCOMPARE(model.getQrCodeSize(), 177);
    }

    // The vault list draws the key file the primary vault keeps for a vault;
    // a vault without one gets no model.
    void vaultKeyFileIsReadFromTheCoreAndDrawn()
    {
        ScriptedTools tools;
        const std::string keyFile = "0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c4b5a69788796a5b4c3d2e1f0";
        tools.core->secret("get_keyfile_for_vault", "v-2", keyFile);
        ListServices services;
        services.bridge = &tools.bridge;
        services.events = &tools.events;
        services.keyfileQrModel = &ToolsComponents::keyfileQrModel;
        VaultModel vaults(services);

        std::unique_ptr<QObject> drawn(vaults.getKeyfileData("v-2"));
        auto* model = qobject_cast<QRCodeModel*>(drawn.get());
        QVERIFY(model);
        QVERIFY(!drawn->parent());
        QCOMPARE(decode(render(*model)), QString::fromStdString(keyFile));
        const auto queries = tools.core->commands("secure/get_keyfile_for_vault");
        QCOMPARE(queries.size(), 1);
        QCOMPARE(queries.last().request.value("vault_uuid").toString(), QString("v-2"));

        QVERIFY(!vaults.getKeyfileData("v-3"));
        // Without the tools' model the list draws nothing.
        services.keyfileQrModel = nullptr;
        VaultModel bare(services);
        QVERIFY(!bare.getKeyfileData("v-2"));
    }
};

QTEST_MAIN(QRCodeModelTest)
#include "tst_QRCodeModel.moc"
