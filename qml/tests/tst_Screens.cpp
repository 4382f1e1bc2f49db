#include "PackagedFonts.h"
#include "QmlWarnings.h"
#include "ScreenStandIns.h"

#include "shell/app/QmlRegistration.h"
#include "shell/device/Branding.h"
#include "shell/device/DeviceInfo.h"
#include "shell/prefs/Preferences.h"
#include "shell/style/KelvraStyle.h"
#include "shell/version/VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMetaProperty>
#include <QPixmap>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlFileSelector>
#include <QQuickImageProvider>
#include <QScreen>
#include <QTemporaryDir>
#include <QValidator>
#include <QtQuickTest>

#include <cstdlib>
#include <memory>

namespace {

using namespace ScreenStandIns;

// Compares grabbed screens with the reviewed pictures in screenshots/:
// KELVRA_SCREENSHOTS=compare checks them, =update writes new ones to review.
class ScreenshotChecker : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool enabled READ enabled CONSTANT)
public:
    // Any non-empty mode turns the checks on; every value but "update" compares.
    bool enabled() const { return !mode_.isEmpty(); }

    Q_INVOKABLE QString scratchPath(const QString& name) const { return scratch_.filePath(name + ".png"); }

    // An empty result means success; otherwise the text says what went wrong.
    Q_INVOKABLE QString compare(const QString& name, const QString& path) const
    {
        const QString baseline = QString(QUICK_TEST_SOURCE_DIR "/screenshots/%1.png").arg(name);
        if (mode_ == "update") {
            // QFile::copy() refuses to overwrite, so the old picture has to go first.
            QFile::remove(baseline);
            return QFile::copy(path, baseline) ? QString() : "cannot write " + baseline;
        }
        const QImage expected(baseline), actual(path);
        if (expected.isNull())
            return "no picture " + baseline + " (KELVRA_SCREENSHOTS=update writes it)";
        if (expected.size() != actual.size())
            return QString("%1: size %2x%3, expected %4x%5")
                .arg(name)
                .arg(actual.width())
                .arg(actual.height())
                .arg(expected.width())
                .arg(expected.height());
        // One common format lets pixels be compared whatever format each file was loaded in.
        const QImage a = actual.convertToFormat(QImage::Format_ARGB32);
        const QImage e = expected.convertToFormat(QImage::Format_ARGB32);
        int differing = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = a.pixel(x, y), q = e.pixel(x, y);
                // A pixel counts once, however many of its colours are off by more than 24. A red
                // value of 100 against 124 still passes, 125 does not. Alpha is not compared.
                if (std::abs(qRed(p) - qRed(q)) > kChannelTolerance ||
                    std::abs(qGreen(p) - qGreen(q)) > kChannelTolerance ||
                    std::abs(qBlue(p) - qBlue(q)) > kChannelTolerance)
                    ++differing;
            }
        // Five in a thousand, rounded down: 1000 by 600 pixels allow 3000 differing ones, while 10
        // by 10 allow none.
        const int allowed = a.width() * a.height() * kDifferingPerMille / 1000;
        if (differing <= allowed)
            return QString();
        return QString("%1: %2 pixels differ (at most %3 may); the new picture is %4")
            .arg(name)
            .arg(differing)
            .arg(allowed)
            .arg(path);
    }

private:
    static constexpr int kChannelTolerance = 24;
    static constexpr int kDifferingPerMille = 5;
    QString mode_ = qEnvironmentVariable("KELVRA_SCREENSHOTS");
    QTemporaryDir scratchDir_;
    // Built from scratchDir_, so it must stay declared after it: members are initialised in the
    // order of declaration.
    QDir scratch_{scratchDir_.path()};
};

// The icon providers: a square of the requested colour (the id ends ";colour").
class StubIconProvider : public QQuickImageProvider {
public:
    StubIconProvider() : QQuickImageProvider(QQuickImageProvider::Pixmap) {}
    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requested) override
    {
        // A width or height the image leaves open arrives as zero or less and becomes 16, so the
        // pixmap is never empty.
        const QSize extent(requested.width() > 0 ? requested.width() : 16,
                           requested.height() > 0 ? requested.height() : 16);
        QPixmap pixmap(extent);
        // Takes what follows the last semicolon: "home;#ff0000" gives red. An id without one is
        // tried whole, and anything that is no colour gives gray.
        const QColor colour(id.section(';', -1));
        pixmap.fill(colour.isValid() ? colour : QColor(Qt::gray));
        if (size)
            *size = extent;
        return pixmap;
    }
};

// Types of module Kelvra that later subsystems provide: stand-ins unless the
// real type is registered.
void registerMissingTypes(QQmlEngine* engine)
{
    const auto missing = [engine](const char* type) {
        QQmlComponent probe(engine);
        probe.setData(QByteArray("import Kelvra 1.0\n") + type + " {}", QUrl());
        return probe.isError();
    };
    const char* qmlStubs[] = {"SecureText", "SyncHandler", "FilePickerDialog", "UpdatesChecker", "PasswordImport"};
    for (const char* type : qmlStubs)
        if (missing(type))
            qmlRegisterType(QUrl(QString("qrc:/qml/stubs/%1.qml").arg(type)), "Kelvra", 1, 0, type);
    if (missing("PasswordValidator"))
        qmlRegisterType<StubPasswordValidator>("Kelvra", 1, 0, "PasswordValidator");
}

// The screens of later subsystems are stand-ins here, whether or not the program's own
// resources hold the real ones: a page the stand-ins provide is loaded from them instead.
class StubPageInterceptor : public QQmlAbstractUrlInterceptor {
public:
    explicit StubPageInterceptor(QQmlAbstractUrlInterceptor* next) : next_(next) {}
    QUrl intercept(const QUrl& url, DataType type) override
    {
        // The earlier interceptor goes first, so the check below sees the address after a platform
        // variant has been chosen.
        const QUrl chosen = next_ ? next_->intercept(url, type) : url;
        if (type != QmlFile || chosen.scheme() != "qrc" || !chosen.path().startsWith("/qml/components/"))
            return chosen;
        // Dropping the four characters "/qml" turns "/qml/components/A.qml" into
        // "/stubpages/components/A.qml".
        const QString stub = "/stubpages" + chosen.path().mid(4);
        if (!QFile::exists(":" + stub))
            return chosen;
        QUrl redirected(chosen);
        redirected.setPath(stub);
        return redirected;
    }

private:
    QQmlAbstractUrlInterceptor* next_;
};

class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(StubPreferences* preferences) : preferences_(preferences) {}

public slots:
    // Qt Quick Test finds this slot by its name and signature through the meta-object, so renaming
    // it would silently skip the whole preparation.
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->setOutputWarningsToStandardError(true);
        QmlWarnings::collect(engine);
        // The program's engine chooses the "+linux" variants the same way.
        new QQmlFileSelector(engine, engine);
        // Read after the file selector was created, because that installs its own interceptor in
        // the engine; taken earlier, the "+linux" choice would be lost from the chain.
        interceptor_ = std::make_unique<StubPageInterceptor>(engine->urlInterceptor());
        engine->setUrlInterceptor(interceptor_.get());
        registerMissingTypes(engine);
        // The engine takes ownership of a provider, so each name needs an instance of its own.
        engine->addImageProvider("fonticon", new StubIconProvider);
        engine->addImageProvider("customicon", new StubIconProvider);
        QQmlContext* context = engine->rootContext();
        context->setContextProperty("cPreferences", preferences_);
        context->setContextProperty("cDeviceInfo", &deviceInfo_);
        context->setContextProperty("cMainWindow", &mainWindow_);
        context->setContextProperty("cVersionInfo", &versionInfo_);
        context->setContextProperty("cBranding", &branding_);
        context->setContextProperty("screenshotChecker", &screenshots_);
        context->setContextProperty("gAlertsManager", &alerts_);
        context->setContextProperty("cLaunchScreen", 0);
        context->setContextProperty("cLastScreenName", QGuiApplication::primaryScreen()->name());
        QQmlComponent stubs(engine, QUrl("qrc:/qml/stubs/ContextStubs.qml"));
        QObject* root = stubs.create();
        // A stub document that fails to load is recorded as a warning, and its properties stay
        // unset.
        if (!root) {
            QmlWarnings::add(stubs.errorString());
            return;
        }
        // Tied to the engine, so objects published from it below live as long as the engine does.
        root->setParent(engine);
        const QMetaObject* meta = root->metaObject();
        // Starting at propertyOffset() leaves out inherited properties such as objectName. Each
        // value is read once: an object stays live for the screens, but a later change to a plain
        // value does not reach the context property.
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QMetaProperty property = meta->property(i);
            context->setContextProperty(property.name(), property.read(root));
        }
    }

private:
    StubPreferences* preferences_;
    // Kept here because the engine does not own its interceptor; main() keeps Setup alive until
    // the test run has returned.
    std::unique_ptr<StubPageInterceptor> interceptor_;
    DeviceInfo deviceInfo_{KelvraStyle::styleName()};
    StubMainWindow mainWindow_;
    VersionInfo versionInfo_;
    Branding branding_;
    ScreenshotChecker screenshots_;
    StubAlertsManager alerts_;
};

} // namespace

int main(int argc, char** argv)
{
    // The per-user settings store (window geometry, pane widths) of a test run.
    QTemporaryDir configHome;
    // Set before the application and the preferences exist, so settings looked up through this
    // variable go to the temporary folder, not the user's own.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    // Pictures compared across machines, and text measured in the screens, use
    // the packaged fonts only, whatever else the machine has installed.
    const PackagedFonts fonts;
    QApplication app(argc, argv);
    // Without the fonts every picture could differ, so the run ends here with exit code 1.
    if (const QString problem = fonts.apply(); !problem.isEmpty()) {
        qCritical("%s", qPrintable(problem));
        return 1;
    }
    QCoreApplication::setOrganizationName("KelvraTests");
    QCoreApplication::setOrganizationDomain("tests.kelvra.io");
    QCoreApplication::setApplicationName("ui_qml_tests");
    QTemporaryDir dir;
    // The preferences get a folder of their own, and like the style and type registrations they
    // must be ready before the engine loads a screen.
    StubPreferences preferences(dir.path());
    KelvraStyle::registerKelvraStyle(&preferences);
    registerQmlTypes();
    Setup setup(&preferences);
    const int failed = quick_test_main_with_setup(argc, argv, "ui_qml_tests", QUICK_TEST_SOURCE_DIR, &setup);
    // The exit code comes from the verdict, which is given the test result, not from that result
    // directly.
    return QmlWarnings::verdict(failed);
}

#include "tst_Screens.moc"
