/*
 * Runs the Qt Quick tests of the set-up screens in a real QApplication, with a scripted core
 * answering the commands the pages send. main prepares the process-wide state first (settings
 * folder, style, QML types, first replies, two static hooks), then hands a Setup object to the
 * test runner. Setup puts the C++ objects the pages use into the engine's root context, among them
 * TestCore, through which a QML test scripts replies, reads the recorded commands and raises
 * events. QML warnings gather in one list, and a run that collected one ends with a non-zero code
 * even when its tests passed.
 */
#include "RealCoreFixture.h"
#include "ScriptedCore.h"
#include "SetupQmlTypes.h"
#include "SetupStandIns.h"
#include "ShellStandIns.h"

#include "SecretFieldDriver.h"

#include "unlock/lock/ClipboardManager.h"
#include "unlock/prompt/BasePasswordAuthenticator.h"
#include "unlock/prompt/PasswordMismatchAuthenticator.h"
#include "unlock/prompt/PromptServices.h"
#include "unlock/secret/ProtectedText.h"
#include "unlock/time/Clock.h"
#include "unlock/vault/PrimaryVault.h"

#include "setup/services/VaultNames.h"

#include "shell/prefs/Preferences.h"
#include "shell/version/VersionInfo.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlError>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtQuickTest>

#include <cstdio>
#include <memory>

namespace {

// The list is a function-local static, so it exists from its first use on, whether the engine's
// signal, the message handler or the final check in main comes first.
QStringList& qmlWarnings()
{
    static QStringList warnings;
    return warnings;
}

// The scripted core as the screens' tests see it.
class TestCore : public QObject {
    Q_OBJECT
public:
    explicit TestCore(ScriptedSetup& setup) : setup_(setup) {}
    Q_INVOKABLE void reply(const QString& typeAction, const QVariantMap& answer)
    {
        setup_.core->reply(typeAction, QJsonObject::fromVariantMap(answer));
    }
    Q_INVOKABLE int count(const QString& typeAction) const { return setup_.core->commands(typeAction).size(); }
    Q_INVOKABLE QVariantMap lastData(const QString& typeAction) const
    {
        const auto commands = setup_.core->commands(typeAction);
        // An empty map means either that no such command was sent or that it carried no data; a
        // test that must tell these apart asks count() first.
        return commands.isEmpty() ? QVariantMap() : commands.last().request.value("data").toObject().toVariantMap();
    }
    Q_INVOKABLE QString lastSecret(const QString& typeAction) const
    {
        const auto commands = setup_.core->commands(typeAction);
        // The secret is recorded beside the request's JSON, so lastData() does not show it.
        return commands.isEmpty() ? QString() : commands.last().secret;
    }
    Q_INVOKABLE void inject(const QString& name, const QString& type, const QVariantMap& data, const QString& vault)
    {
        setup_.inject(name, type, QJsonObject::fromVariantMap(data), vault);
    }
    Q_INVOKABLE void injectSecure(const QString& name, const QString& type, const QVariantMap& data,
                                  const QString& vault)
    {
        setup_.injectSecure(name, type, QJsonObject::fromVariantMap(data), vault);
    }
    Q_INVOKABLE void clear() { setup_.core->clear(); }
    // A TLS server on 127.0.0.1 with a certificate of its own: its address and the SHA-256
    // fingerprint of that certificate.
    Q_INVOKABLE QVariantMap tlsHost()
    {
        // The server starts on the first call and is kept for later ones. It gets tlsDir_ as its
        // folder, and its certificate is read back from there below.
        if (!tlsServer_) {
            tlsServer_ = std::make_unique<ScriptServer>();
            if (!tlsServer_->start("wlan_host.py", {"--dir", tlsDir_.path()}))
                return {};
        }
        const auto certificates = QSslCertificate::fromPath(tlsDir_.path() + "/host.crt");
        if (certificates.isEmpty())
            return {};
        QStringList pairs;
        // The digest is 32 raw bytes. The cast keeps a byte above 0x7F from turning negative where
        // char is signed, and the width of 2 with a zero fill makes 0x0A "0A". Joined with colons,
        // the 32 pairs give 95 characters.
        for (char byte : certificates.first().digest(QCryptographicHash::Sha256))
            pairs << QString("%1").arg(quint8(byte), 2, 16, QChar('0')).toUpper();
        return {{"address", QString("https://127.0.0.1:%1/").arg(tlsServer_->ready().value("port").toInt())},
                {"fingerprint", pairs.join(':')}};
    }
    // A fresh folder, holding a former-generation database when asked.
    Q_INVOKABLE QString makeFolder(bool withKelvra5Data)
    {
        // The counter goes up before it is used, so the folders are f1, f2 and so on, and no two
        // calls share one. They are removed together with folders_.
        const QString path = folders_.path() + QString("/f%1").arg(++folderCount_);
        QDir().mkpath(path);
        if (withKelvra5Data) {
            // Opening for writing creates an empty file, so code looking at the folder can go only
            // by the file's name and presence, not by its content.
            QFile db(path + "/tarnova.db");
            db.open(QIODevice::WriteOnly);
        }
        return path;
    }

private:
    ScriptedSetup& setup_;
    QTemporaryDir folders_;
    int folderCount_ = 0;
    // Declared before tlsServer_, so the server is destroyed before the folder it works in.
    QTemporaryDir tlsDir_;
    std::unique_ptr<ScriptServer> tlsServer_;
};

// The Qt Quick Test runner finds these slots by name: qmlEngineAvailable before a test's QML is
// loaded, cleanupTestCase at the end. A renamed slot is no longer called, and nothing reports it.
class Setup : public QObject {
    Q_OBJECT
public:
    explicit Setup(TestCore* core) : core_(core) {}
public slots:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // The engine by default also prints its warnings through the message handler, so one
        // warning can be listed twice. Only whether the list is empty decides the exit code.
        connect(engine, &QQmlEngine::warnings, this, [](const QList<QQmlError>& errors) {
            for (const QQmlError& error : errors)
                qmlWarnings() << error.toString();
        });
        prepareSetupEngine(engine, &deviceInfo_);
        // The context keeps plain pointers and owns none of these objects, so they are members
        // here and must outlive the engine's use of them. A name read before it is set raises a
        // ReferenceError, which counts as a warning.
        engine->rootContext()->setContextProperty("testCore", core_);
        engine->rootContext()->setContextProperty("cVersionInfo", &versionInfo_);
        engine->rootContext()->setContextProperty("gVaultModel", &vaults_);
        engine->rootContext()->setContextProperty("cPreferences", &preferences_);
        engine->rootContext()->setContextProperty("cSecurePreferences", &securePreferences_);
        engine->rootContext()->setContextProperty("cLoginAuthManager", &loginAuth_);
        engine->rootContext()->setContextProperty("cAutoBackupManager", &backups_);
        // No vault yet: the set-up runs before the first one is made.
        engine->rootContext()->setContextProperty("cPrimaryVault", &primaryVault_);
        engine->rootContext()->setContextProperty("secretFieldDriver", &secretFieldDriver_);
        // The password fields copy and cut through it.
        engine->rootContext()->setContextProperty("gClipboardManager", &clipboard_);
        // The help pages and the server's address open on the desktop.
        engine->rootContext()->setContextProperty("gUtilityWorker", &utility_);
        // The program's window state, which the pages read as the root window's.
        QQmlComponent state(engine, QUrl("qrc:/qml/globals/UIState.qml"));
        // create() leaves ownership with the caller. On failure it returns null, and the recorded
        // error then fails the run at its end.
        uiState_.reset(state.create());
        if (!uiState_)
            qmlWarnings() << state.errorString();
        engine->rootContext()->setContextProperty("gUIState", uiState_.get());
    }
    void cleanupTestCase() { uiState_.reset(); }

private:
    TestCore* core_;
    // The style name is read when Setup is constructed, so main registers the style earlier.
    DeviceInfo deviceInfo_{KelvraStyle::styleName()};
    VersionInfo versionInfo_;
    SetupStandIns::TestVaults vaults_;
    SetupStandIns::TestPreferences preferences_;
    SetupStandIns::TestSecurePreferences securePreferences_;
    SetupStandIns::TestLoginAuth loginAuth_;
    SecretFieldDriver secretFieldDriver_;
    ClipboardManager clipboard_{nullptr, &Clock::system()};
    ShellStandIns::UtilityWorker utility_;
    SetupStandIns::TestBackups backups_;
    // The order of these three matters: the preferences are built on the folder's path and the
    // vault on the preferences, and they are destroyed in reverse.
    QTemporaryDir vaultSettings_;
    Preferences vaultPreferences_{vaultSettings_.path()};
    PrimaryVault primaryVault_{&vaultPreferences_};
    std::unique_ptr<QObject> uiState_;
};

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Debug and info messages are printed but not counted. A warning counts when its text contains
    // "qml" in any letter case, as one naming a .qml file does.
    if (type != QtDebugMsg && type != QtInfoMsg && message.contains("qml", Qt::CaseInsensitive))
        qmlWarnings() << message;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir configHome;
    // Set before the application object exists, so that settings looked up through this variable
    // land in the temporary folder and not in the user's own.
    qputenv("XDG_CONFIG_HOME", configHome.path().toUtf8());
    QApplication app(argc, argv);
    // Installed ahead of the registrations below, so their warnings count too.
    qInstallMessageHandler(collectWarnings);
    QTemporaryDir dir;
    Preferences preferences(dir.path());
    KelvraStyle::registerKelvraStyle(&preferences);
    registerSetupQmlTypes();
    qmlRegisterType<BasePasswordAuthenticator>("Kelvra", 1, 0, "BasePasswordAuthenticator");
    qmlRegisterType<PasswordMismatchAuthenticator>("Kelvra", 1, 0, "PasswordMismatchAuthenticator");
    ScriptedSetup scripted;
    // What the real core answers the requests a screen sends before its test scripts any:
    // a sign-in, a poll and a download of attachments are started and end by an event.
    scripted.core->reply("common/get_user_info", QJsonObject());
    scripted.core->reply("restore/fetch_attachments", QJsonObject());
    scripted.core->reply("sync/poll_auth_details", QJsonObject{{"success", true}});
    scripted.core->reply("sync/stop_polling", QJsonObject{{"success", true}});
    scripted.core->reply("common/get_auth_url",
                         QJsonObject{{"success", true}, {"auth_url", "https://127.0.0.1:1/authorize"}});
    scripted.core->reply("master/estimate", QJsonObject{{"success", true},
                                                        {"strength", QJsonObject{{"score", 0},
                                                                                 {"suggestions", QJsonArray()},
                                                                                 {"warning", ""},
                                                                                 {"cracktime", 0},
                                                                                 {"cracktimedisplay", ""},
                                                                                 {"type", ""}}}});
    // The password-mismatch page checks the remote copy's password through the scripted core.
    PromptServices::current().cloudWithSecret = [&scripted](const QJsonObject& command,
                                                            const CommandProcessorUI::Secret& secret) {
        const std::string request = QJsonDocument(command).toJson(QJsonDocument::Compact).toStdString();
        // Without a secret the core is not asked, and the caller gets an empty object, which has
        // no "success".
        const std::string reply = secret ? scripted.core->processWithSecret(request, *secret) : std::string("{}");
        return QJsonDocument::fromJson(QByteArray::fromStdString(reply)).object();
    };
    ProtectedText::setBridge(&scripted.bridge);
    TestCore core(scripted);
    Setup setup(&core);
    const int failed = quick_test_main_with_setup(argc, argv, "ui_setup_qml_tests", SETUP_QML_TEST_DIR, &setup);
    // Both hooks refer to objects inside scripted, which is destroyed when main returns, so they
    // are taken back once the tests are over.
    ProtectedText::setBridge(nullptr);
    PromptServices::current() = PromptServices();
    if (!qmlWarnings().isEmpty()) {
        std::fprintf(stderr, "FAIL: %d QML warning(s):\n%s\n", int(qmlWarnings().size()),
                     qPrintable(qmlWarnings().join('\n')));
        return failed ? failed : 1;
    }
    return failed;
}

#include "tst_SetupScreensQml.moc"
