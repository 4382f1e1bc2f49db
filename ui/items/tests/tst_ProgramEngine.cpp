/*
 * Checks that setting the context properties on a fresh engine also gives it working image
 * providers for custom, font and site icons. The components are installed once, then two engines
 * in turn are set up through the application object and asked for one picture of each kind. The
 * main function is written out because the application object has to exist before the test runs.
 */
#include "items/app/ItemsComponents.h"

#include "shell/app/Application.h"

#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickAsyncImageProvider>
#include <QQuickImageProvider>
#include <QQuickTextureFactory>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Every engine the program makes gets its context properties through the
// application object; with them come the three icon providers of the item screens.
class ProgramEngineTest : public QObject {
    Q_OBJECT
    QTemporaryDir dir;

    // Gives null both for a missing provider and for one that does not serve pixmaps. The engine
    // keeps ownership.
    static QQuickImageProvider* pixmapProvider(QQmlEngine& engine, const QString& id)
    {
        auto* provider = dynamic_cast<QQuickImageProvider*>(engine.imageProvider(id));
        return provider && provider->imageType() == QQmlImageProviderBase::Pixmap ? provider : nullptr;
    }

private slots:
    void initTestCase() { ItemsComponents::install(); }

    void everyEngineGetsTheThreeIconProviders()
    {
        // An engine deletes its own providers, so the second round fails if they were handed out
        // only once.
        for (int window = 0; window < 2; ++window) {
            QQmlEngine engine;
            Application::instance()->setContextProperties(engine.rootContext());

            QQuickImageProvider* custom = pixmapProvider(engine, "customicon");
            QVERIFY(custom);
            QImage picture(8, 8, QImage::Format_ARGB32);
            picture.fill(QColor(0, 0, 255));
            QVERIFY(picture.save(dir.filePath("picture.png")));
            QSize size;
            const QImage icon =
                custom->requestPixmap("customiconpath_" + dir.filePath("picture.png"), &size, QSize()).toImage();
            // The 8 by 8 picture comes back as 40 by 40 though no size was asked for; the middle
            // pixel proves the colour.
            QCOMPARE(size, QSize(40, 40));
            QCOMPARE(icon.pixelColor(20, 20).rgb(), QColor(0, 0, 255).rgb());

            QQuickImageProvider* font = pixmapProvider(engine, "fonticon");
            QVERIFY(font);
            const QImage glyph = font->requestPixmap("no-such-glyph;#ff0000", &size, QSize()).toImage();
            QCOMPARE(size, QSize(16, 16));
            // An unknown glyph still gives a picture of full size, but a transparent one.
            QCOMPARE(glyph.pixelColor(8, 8).alpha(), 0);

            auto* site = dynamic_cast<QQuickAsyncImageProvider*>(engine.imageProvider("favicon"));
            QVERIFY(site);
            QCOMPARE(site->imageType(), QQmlImageProviderBase::ImageResponse);
            // Nothing listens on port 1: the request still ends, with no picture.
            std::unique_ptr<QQuickImageResponse> response(
                site->requestImageResponse("https://127.0.0.1:1/i/engine.example.org/i.png/dark", QSize(16, 16)));
            // The answer comes through the event loop, which first turns in wait(), so the spy is
            // in place in time.
            QSignalSpy finished(response.get(), &QQuickImageResponse::finished);
            QVERIFY(finished.wait(10000));
            // The caller owns the factory. No factory at all and one with a null image both count
            // as no picture.
            std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
            QVERIFY(!texture || texture->image().isNull());
        }
    }
};

int main(int argc, char** argv)
{
    // The application object listens on its single-instance socket: a private folder.
    QTemporaryDir runtime;
    // Must be set before the application object is made, since that is when the folder is needed.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    Application app(argc, argv);
    ProgramEngineTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ProgramEngine.moc"
