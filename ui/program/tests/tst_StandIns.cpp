// The stand-ins of the screens' tests held against what they stand for in the
// running program: the context objects of ContextStubs.qml against the
// program's context objects, the stand-in types against the registered types
// of module Kelvra, the stand-in pages against the real pages; and every use
// the screens, their tests and the stand-ins make of a context object against
// that object's class.
#include "FilePickerStandIns.h"
#include "HelperStandIns.h"
#include "InlineStandIns.h"
#include "MetaComparison.h"
#include "QmlSourceText.h"
#include "ScreenStandIns.h"
#include "SettingsStandIns.h"
#include "SetupStandIns.h"
#include "ShellStandIns.h"
#include "ToolsStandIns.h"

#include "assistant/app/AssistantComponents.h"
#include "assistant/app/HelperWindow.h"

#include "shell/app/Application.h"
#include "shell/app/MainWindow.h"

#include "unlock/secret/ProtectedText.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QMultiHash>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QtTest>

#include <cstdio>
#include <functional>
#include <memory>
#include <tuple>

namespace {

const QString kStubs = QStringLiteral(KELVRA_QML_DIR "/tests/stubs/");

// The files of the stubs folder that stand for nothing: the base of the page
// stand-ins and a page content of the tests' own.
const QStringList kNoStandIns{"StubPage.qml", "TitledContent.qml", "ContextStubs.qml"};

QSet<QString> standInOnly(QObject* standIn)
{
    QSet<QString> names;
    for (const QVariant& name : standIn->property("standInOnly").toList())
        names.insert(name.toString());
    return names;
}

// The names of the members a stand-in declares itself.
QSet<QString> memberNames(const QMetaObject* meta)
{
    QSet<QString> names;
    for (int i = 0; i < meta->propertyCount(); ++i)
        names.insert(QString::fromLatin1(meta->property(i).name()));
    for (int i = 0; i < meta->methodCount(); ++i)
        names.insert(QString::fromLatin1(meta->method(i).name()));
    return names;
}

QQmlContext* mainContext() { return Application::mainWindow()->rootContext(); }

QQmlContext* assistantContext()
{
    HelperWindow* helper = AssistantComponents::helperWindow();
    return helper ? helper->rootContext() : nullptr;
}

QObject* contextObject(QQmlContext* context, const QString& name)
{
    return context ? qvariant_cast<QObject*>(context->contextProperty(name)) : nullptr;
}

// The object of this name in the main window's context, else in the assistant's.
QObject* programObject(const QString& name)
{
    QObject* object = contextObject(mainContext(), name);
    return object ? object : contextObject(assistantContext(), name);
}

// The stand-ins a file's root names with `standsFor`: the root itself, else
// each object its own properties hold that names what it stands for.
QList<QObject*> markedStandIns(QObject* root)
{
    if (!root->property("standsFor").toString().isEmpty())
        return {root};
    QList<QObject*> marked;
    const QMetaObject* meta = root->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        auto* held = qvariant_cast<QObject*>(meta->property(i).read(root));
        if (held && !held->property("standsFor").toString().isEmpty())
            marked << held;
    }
    return marked;
}

// The names of the objects below `root`, reached as object or as visual children, that a
// QML file declares (Qt's own inner items are named after their control); with `ownFile`,
// only those that root's own file declares.
QSet<QString> namesBelow(QObject* root, bool ownFile)
{
    QSet<QString> names;
    QSet<QObject*> seen{root};
    QList<QObject*> pending{root};
    while (!pending.isEmpty()) {
        QObject* object = pending.takeLast();
        QQmlContext* declaredIn = qmlContext(object);
        if (object != root && !object->objectName().isEmpty() && declaredIn &&
            (!ownFile || declaredIn == qmlContext(root)))
            names.insert(object->objectName());
        QList<QObject*> below = object->children();
        if (auto* item = qobject_cast<QQuickItem*>(object))
            for (QQuickItem* child : item->childItems())
                below << child;
        for (QObject* child : below)
            if (!seen.contains(child)) {
                seen.insert(child);
                pending << child;
            }
    }
    return names;
}

// A control that a stand-in page declares for a test to find by name, such as its close
// button, is on the real page too.
QStringList missingControls(const QString& page, QObject* standIn, QObject* real)
{
    QStringList faults;
    const QSet<QString> realNames = namesBelow(real, false);
    for (const QString& name : namesBelow(standIn, true))
        if (!realNames.contains(name))
            faults << QString("%1: no control named %2 on the real page").arg(page, name);
    return faults;
}

// The classes a meta-object is of, from its own up, without their namespaces.
QStringList classChain(const QMetaObject* meta)
{
    QStringList names;
    for (; meta; meta = meta->superClass())
        names << QString::fromLatin1(meta->className()).section("::", -1);
    return names;
}

// The text a stand-in file gives as what it stands for; empty when it names nothing.
QString standsForIn(const QString& file)
{
    static const QRegularExpression declared("\\bstandsFor\\s*:\\s*\"([^\"]+)\"");
    return declared.match(QmlSourceText::read(file)).captured(1);
}

// The secret a protected text opens to, as the screens' secret items read it.
QString opened(const QString& protectedText)
{
    const auto secret = ProtectedText::open(protectedText);
    return QString::fromUtf8(secret->data(), static_cast<int>(secret->size()));
}

// What a protected text shows of itself: its digits and its length.
QString shapeOf(const QString& protectedText)
{
    static const QRegularExpression lowerHex("^[0-9a-f]*$");
    return QString("%1 characters%2")
        .arg(protectedText.size())
        .arg(lowerHex.match(protectedText).hasMatch() ? ", lower-case hex" : ", not lower-case hex");
}

// The whole list goes to stderr, as the test's own message is cut short.
QString failures(const QStringList& faults)
{
    for (const QString& fault : faults)
        std::fprintf(stderr, "  %s\n", qPrintable(fault));
    return QString("%1 difference(s):\n%2").arg(faults.size()).arg(faults.join('\n'));
}

// A class of the program's kind and stand-ins for it, one faithful and others planted with
// what the check must find.
class PlantedReal : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool openUrl(const QString& aUrl) { return !aUrl.isEmpty(); }
    Q_INVOKABLE QString domain(const QString& url) const { return url; }
};

class FaithfulStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE bool openUrl(const QString& aUrl) { return aUrl.isEmpty(); }
    Q_INVOKABLE QString domain(const QString& url) const { return url.left(1); }
};

// Answers nothing where the real one tells whether the address opened.
class SilentOpenStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE void openUrl(const QString& aUrl) { Q_UNUSED(aUrl) }
};

class VariantDomainStandIn : public QObject {
    Q_OBJECT
public:
    Q_INVOKABLE QVariant domain(const QString& url) const { return url; }
};

} // namespace

void recordQmlMessagesDuringTest(bool on);

class StandInsTest : public QObject {
    Q_OBJECT
    QQmlEngine* engine() const { return mainContext()->engine(); }

    std::unique_ptr<QObject> create(const QUrl& url, QStringList& faults)
    {
        QQmlComponent component(engine(), url);
        std::unique_ptr<QObject> object(component.create(mainContext()));
        if (!object)
            faults << url.toString() + ": " + component.errorString();
        return object;
    }

    // The program's page at this path of the qml folder, made where the main stack's page stack
    // makes its pages, with the stack's root and page stack in reach, and shown in `host`; null,
    // with the component's errors, when it cannot be made.
    std::unique_ptr<QObject> realPage(const QString& page, QQuickItem* stack, QQuickItem* host, QString& error) const
    {
        QQmlComponent component(engine(), QUrl("qrc:/qml/" + page));
        std::unique_ptr<QObject> real(component.beginCreate(qmlContext(stack->findChild<QObject*>("pageStack"))));
        if (!real) {
            error = component.errorString();
            return nullptr;
        }
        if (auto* item = qobject_cast<QQuickItem*>(real.get()))
            item->setParentItem(host);
        else
            real->setProperty("parent", QVariant::fromValue(host));
        component.completeCreate();
        return real;
    }

    // The object of this id in the window's running instance of a file of the qml folder, such
    // as the main stack's root: a second main stack would answer for the window as well.
    static QObject* runningObject(const QString& file, const QString& id)
    {
        const QUrl url("qrc:/qml/" + file);
        for (QObject* object : Application::mainWindow()->window()->findChildren<QObject*>()) {
            QQmlContext* context = qmlContext(object);
            if (context && context->baseUrl() == url)
                return contextObject(context, id);
        }
        return nullptr;
    }

    // The program's object that `standsFor` names; one made for the purpose is kept in `made`.
    QObject* realFor(const QString& standsFor, std::unique_ptr<QObject>& made, QString& error) const
    {
        if (standsFor.contains('#')) {
            if (QObject* running = runningObject(standsFor.section('#', 0, 0), standsFor.section('#', 1)))
                return running;
            QQuickItem* host = Application::mainWindow()->window()->contentItem();
            auto* stack = Application::mainWindow()->window()->findChild<QQuickItem*>("mainStack");
            made = realPage(standsFor.section('#', 0, 0), stack, host, error);
            QObject* found = made ? contextObject(qmlContext(made.get()), standsFor.section('#', 1)) : nullptr;
            if (made && !found)
                error = "the program's file has no object of this id";
            return found;
        }
        if (QObject* object = programObject(standsFor))
            return object;
        QObject* root = Application::mainWindow()->window();
        if (auto* held = qvariant_cast<QObject*>(root->property(standsFor.toLatin1().constData())))
            return held;
        QQmlComponent probe(engine());
        probe.setData(QString("import Kelvra 1.0\n%1 {}\n").arg(standsFor).toUtf8(), QUrl());
        made.reset(probe.create(mainContext()));
        if (!made)
            error = "no context object, main window's object or registered type of this name";
        return made.get();
    }

    // The stand-ins that the screens' tests write in C++, with the names each keeps for its own
    // bookkeeping; the registered types they stand for are made in `validator` and `picker`.
    struct CppStandIn {
        QString name;
        const QMetaObject* standIn;
        QObject* real;
        QSet<QString> standInOnly;
    };
    QList<CppStandIn> cppStandIns(std::unique_ptr<QObject>& validator, std::unique_ptr<QObject>& picker) const
    {
        const auto registered = [this](const char* type) {
            QQmlComponent probe(engine());
            probe.setData(QString("import Kelvra 1.0\n%1 {}\n").arg(type).toUtf8(), QUrl());
            return std::unique_ptr<QObject>(probe.create(mainContext()));
        };
        validator = registered("PasswordValidator");
        picker = registered("FilePickerDialog");
        const auto object = [](const char* name) { return programObject(QString::fromLatin1(name)); };
        return {
            {"StubMainWindow (cMainWindow)",
             &ScreenStandIns::StubMainWindow::staticMetaObject,
             object("cMainWindow"),
             {"calls"}},
            {"StubAlertsManager (gAlertsManager)",
             &ScreenStandIns::StubAlertsManager::staticMetaObject,
             object("gAlertsManager"),
             {"removed", "sent", "changed"}},
            {"StubPreferences (cPreferences)",
             &ScreenStandIns::StubPreferences::staticMetaObject,
             object("cPreferences"),
             {"installPageOpened", "installPageOpens", "changed"}},
            {"StubPasswordValidator (PasswordValidator)",
             &ScreenStandIns::StubPasswordValidator::staticMetaObject,
             validator.get(),
             {}},
            {"ScriptedFilePicker (FilePickerDialog)", &ScriptedFilePicker::staticMetaObject, picker.get(), {}},
            {"SettingsFilePicker (FilePickerDialog)", &SettingsFilePicker::staticMetaObject, picker.get(), {}},
            {"HelperStandIns::HelperWindow (cHelperWindow)",
             &HelperStandIns::HelperWindow::staticMetaObject,
             object("cHelperWindow"),
             {"hides"}},
            {"HelperStandIns::MainWindow (cMainWindow)",
             &HelperStandIns::MainWindow::staticMetaObject,
             object("cMainWindow"),
             {}},
            {"HelperStandIns::Autolocker (cAutolocker)",
             &HelperStandIns::Autolocker::staticMetaObject,
             object("cAutolocker"),
             {}},
            {"HelperStandIns::VaultList (gVaultModel)",
             &HelperStandIns::VaultList::staticMetaObject,
             object("gVaultModel"),
             {}},
            {"SetupStandIns::TestVaults (gVaultModel)",
             &SetupStandIns::TestVaults::staticMetaObject,
             object("gVaultModel"),
             {"sampleDataAdded", "sampleDataTaken"}},
            {"SetupStandIns::TestPreferences (cPreferences)",
             &SetupStandIns::TestPreferences::staticMetaObject,
             object("cPreferences"),
             {"installPagesOpened", "installPageOpens", "changed"}},
            {"SetupStandIns::TestSecurePreferences (cSecurePreferences)",
             &SetupStandIns::TestSecurePreferences::staticMetaObject,
             object("cSecurePreferences"),
             {"changed"}},
            {"SetupStandIns::TestBackups (cAutoBackupManager)",
             &SetupStandIns::TestBackups::staticMetaObject,
             object("cAutoBackupManager"),
             {"folderEmpty"}},
            {"SetupStandIns::TestLoginAuth (cLoginAuthManager)",
             &SetupStandIns::TestLoginAuth::staticMetaObject,
             object("cLoginAuthManager"),
             {"available", "changed"}},
            {"SettingsVaultModel (gVaultModel)",
             &SettingsVaultModel::staticMetaObject,
             object("gVaultModel"),
             {"reloads", "erasesAsked", "refuseErase"}},
            {"SettingsPassphrases (gSharePassphraseModel)",
             &SettingsPassphrases::staticMetaObject,
             object("gSharePassphraseModel"),
             {"retrieved"}},
            {"SettingsAlerts (gAlertsManager)",
             &SettingsAlerts::staticMetaObject,
             object("gAlertsManager"),
             {"removals"}},
            {"SettingsBackups (cAutoBackupManager)",
             &SettingsBackups::staticMetaObject,
             object("cAutoBackupManager"),
             {"folderEmpty"}},
            {"UnlockVaultList (gVaultModel)", &UnlockVaultList::staticMetaObject, object("gVaultModel"), {"unlocks"}},
            {"SettingsSidebar (gSidebarModel)", &SettingsSidebar::staticMetaObject, object("gSidebarModel"), {}},
            {"SettingsFavicons (cFaviconHandler)",
             &SettingsFavicons::staticMetaObject,
             object("cFaviconHandler"),
             {"statusAsked", "retriesAsked", "retryReply"}},
            {"ToolsStandIns::Clipboard (gClipboardManager)",
             &ToolsStandIns::Clipboard::staticMetaObject,
             object("gClipboardManager"),
             {"lastText", "copies", "copied"}},
            {"ToolsStandIns::HelperList (cHelperListModel)",
             &ToolsStandIns::HelperList::staticMetaObject,
             object("cHelperListModel"),
             {}},
            {"ShellStandIns::UtilityWorker (gUtilityWorker)",
             &ShellStandIns::UtilityWorker::staticMetaObject,
             object("gUtilityWorker"),
             {"opens"}},
            {"ToolsStandIns::MainList (gMainListModel)",
             &ToolsStandIns::MainList::staticMetaObject,
             object("gMainListModel"),
             {}},
            {"ToolsStandIns::FilePicker (FilePickerDialog)",
             &ToolsStandIns::FilePicker::staticMetaObject,
             picker.get(),
             {}},
            {"ShellStandIns::PrimaryVault (cPrimaryVault)",
             &ShellStandIns::PrimaryVault::staticMetaObject,
             object("cPrimaryVault"),
             {}},
        };
    }

private slots:
    void initTestCase() { recordQmlMessagesDuringTest(true); }
    void cleanupTestCase() { recordQmlMessagesDuringTest(false); }

    void theContextStandInsMatchTheProgramsObjects()
    {
        QStringList faults;
        const auto stubs = create(QUrl::fromLocalFile(kStubs + "ContextStubs.qml"), faults);
        QVERIFY2(stubs, qPrintable(faults.join('\n')));
        const QMetaObject* meta = stubs->metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
            const QString name = QString::fromLatin1(meta->property(i).name());
            auto* standIn = qvariant_cast<QObject*>(meta->property(i).read(stubs.get()));
            QObject* real = contextObject(mainContext(), name);
            if (!real)
                real = contextObject(assistantContext(), name);
            if (!standIn || !real) {
                faults << name + ": the program has no context object of this name";
                continue;
            }
            faults << compareObjectWithReal(name, standIn, real);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    void theStandInTypesMatchTheRegisteredTypes()
    {
        QStringList faults;
        for (const QFileInfo& file : QDir(kStubs).entryInfoList({"*.qml"}, QDir::Files)) {
            if (kNoStandIns.contains(file.fileName()))
                continue;
            const QString type = file.completeBaseName();
            QQmlComponent probe(engine());
            probe.setData(QString("import Kelvra 1.0\n%1 {}\n").arg(type).toUtf8(), QUrl());
            std::unique_ptr<QObject> real(probe.create(mainContext()));
            if (!real) {
                faults << type + ": no registered type of this name in module Kelvra 1.0";
                continue;
            }
            const auto standIn = create(QUrl::fromLocalFile(file.filePath()), faults);
            if (standIn)
                faults << compareObjectWithReal(type, standIn.get(), real.get());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    void theStandInPagesMatchTheRealPages()
    {
        QStringList faults;
        QQuickItem* host = Application::mainWindow()->window()->contentItem();
        // The pages are made where the page stack makes them, with its names in reach.
        auto* stack = Application::mainWindow()->window()->findChild<QQuickItem*>("mainStack");
        QVERIFY(stack);
        QDirIterator pages(kStubs + "components", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
        while (pages.hasNext()) {
            const QString path = pages.next().mid(kStubs.size());
            if (!QFile::exists(":/qml/" + path)) {
                faults << path + ": a stand-in for a page the program does not have";
                continue;
            }
            const auto standIn = create(QUrl::fromLocalFile(kStubs + path), faults);
            QString error;
            const auto real = realPage(path, stack, host, error);
            if (!real || !standIn) {
                faults << path + ": " + error;
                continue;
            }
            faults << compareWithReal(path, standIn->metaObject(), real->metaObject(), standInOnly(standIn.get()));
            faults << missingControls(path, standIn.get(), real.get());
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // A stand-in page that a test puts in a page's place through one of its
    // properties (page.iconChooserPage = Qt.resolvedUrl("StandIn...qml"), or
    // { iconChooserPage: standIn }) matches the file that property names in the
    // program. A stand-in put in the place of several pages offers each member
    // as at least one of them does, and is built on what each of them is.
    void theStandInPagesOfOtherTestsMatchTheirPages()
    {
        QStringList faults;
        QQuickItem* host = Application::mainWindow()->window()->contentItem();
        auto* stack = Application::mainWindow()->window()->findChild<QQuickItem*>("mainStack");
        QVERIFY(stack);
        const QHash<QString, QString> defaults = pageProperties(QStringLiteral(KELVRA_QML_DIR));
        const QList<QPair<QString, QString>> standIns =
            placedStandIns({QStringLiteral(KELVRA_UI_DIR), QStringLiteral(KELVRA_QML_DIR)});
        QVERIFY(standIns.size() >= 5);
        QMap<QString, QStringList> pagesOf;
        for (const auto& placed : standIns) {
            const QString name = QFileInfo(placed.second).fileName();
            if (!defaults.contains(placed.first))
                faults << QString("%1: put in place of %2, which no page of the program has").arg(name, placed.first);
            else if (!pagesOf[placed.second].contains(defaults.value(placed.first)))
                pagesOf[placed.second] << defaults.value(placed.first);
        }
        QVERIFY(pagesOf.contains(QStringLiteral(KELVRA_UI_DIR "/lists/tests/screens/StandInPage.qml")));
        for (auto it = pagesOf.begin(); it != pagesOf.end(); ++it) {
            const QString name = QFileInfo(it.key()).fileName();
            const auto standIn = create(QUrl::fromLocalFile(it.key()), faults);
            if (!standIn)
                continue;
            // member -> its differences from each page, kept while no page offers it
            QMap<QString, QStringList> unmatched;
            QSet<QString> offered;
            for (const QString& page : it.value()) {
                QString error;
                const auto real = realPage(page, stack, host, error);
                if (!real) {
                    faults << name + ": " + error;
                    continue;
                }
                QSet<QString> differing;
                const QString label = name + " (" + page + ")";
                for (const QString& fault :
                     compareWithReal(label, standIn->metaObject(), real->metaObject(), standInOnly(standIn.get()))) {
                    const QString member = fault.mid(label.size() + 1).section(':', 0, 0);
                    differing.insert(member);
                    unmatched[member] << fault;
                }
                for (const QString& member : memberNames(standIn->metaObject()))
                    if (!differing.contains(member))
                        offered.insert(member);
            }
            for (auto member = unmatched.begin(); member != unmatched.end(); ++member)
                if (!offered.contains(member.key()))
                    faults << member.value();
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // A stand-in that a test writes in a file of its own names what it stands for
    // (`standsFor`): a context object, an object the main window's root holds, a
    // type registered in module Kelvra, or "file.qml#id", an object of one of the
    // program's files; each is held against that object, nested objects as well.
    // A file of several stand-ins names them in the objects its root holds.
    void theStandInFilesMatchWhatTheyStandFor()
    {
        QStringList faults;
        const QStringList files = standInFiles({QStringLiteral(KELVRA_UI_DIR), QStringLiteral(KELVRA_QML_DIR)});
        QVERIFY(files.size() >= 10);
        int compared = 0;
        for (const QString& file : files) {
            const auto root = create(QUrl::fromLocalFile(file), faults);
            if (!root)
                continue;
            const QList<QObject*> standIns = markedStandIns(root.get());
            if (standIns.isEmpty())
                faults << QFileInfo(file).fileName() + ": names what it stands for where no stand-in reaches it";
            for (QObject* standIn : standIns) {
                const QString standsFor = standIn->property("standsFor").toString();
                const QString name = QString("%1 (%2)").arg(QFileInfo(file).fileName(), standsFor);
                std::unique_ptr<QObject> made;
                QString error;
                QObject* real = realFor(standsFor, made, error);
                if (!real)
                    faults << name + ": " + error;
                else
                    faults << compareObjectWithReal(name, standIn, real);
                ++compared;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
        QVERIFY(compared >= 17);
    }

    // The stand-ins that the screens' tests write in C++ for the program's objects
    // and registered types.
    void theCppStandInsMatchTheProgramsClasses()
    {
        std::unique_ptr<QObject> validator;
        std::unique_ptr<QObject> picker;
        const QList<CppStandIn> cases = cppStandIns(validator, picker);
        QVERIFY(validator && picker);
        QStringList faults;
        for (const CppStandIn& c : cases) {
            if (!c.real)
                faults << c.name + ": the program has no such object";
            else
                faults << compareClassWithReal(c.name, c.standIn, c.real->metaObject(), c.standInOnly);
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // The C++ stand-ins' check finds a function that returns another type than the real one,
    // and names it.
    void theCppCheckFindsADifferentReturnType()
    {
        const struct {
            const char* tag;
            const QMetaObject* standIn;
            QString fault;
        } cases[] = {
            {"faithful", &FaithfulStandIn::staticMetaObject, {}},
            {"void for bool", &SilentOpenStandIn::staticMetaObject,
             "Planted.openUrl: function openUrl(aUrl) returns void, the real one returns bool"},
            {"QVariant for QString", &VariantDomainStandIn::staticMetaObject,
             "Planted.domain: function domain(url) returns QVariant, the real one returns QString"},
        };
        for (const auto& c : cases) {
            const QStringList found = compareClassWithReal("Planted", c.standIn, &PlantedReal::staticMetaObject, {});
            const QStringList expected = c.fault.isEmpty() ? QStringList() : QStringList{c.fault};
            QVERIFY2(found == expected, qPrintable(QString("%1: %2").arg(c.tag, found.join(" | "))));
        }
    }

    // What the screens read, call and handle on a context object is offered by its class.
    void theScreensUseOnlyWhatTheObjectsOffer()
    {
        const QString folder = QStringLiteral(KELVRA_QML_DIR);
        static const QRegularExpression contextName(R"re((?<![.\w])([cg][A-Z]\w+)\b)re");
        QSet<QString> names;
        QDirIterator files(folder, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.contains(QLatin1String("/tests/")))
                continue;
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            auto found = contextName.globalMatch(QString::fromUtf8(file.readAll()));
            while (found.hasNext())
                names.insert(found.next().captured(1));
        }
        QStringList objects;
        for (const QString& name : names)
            if (contextObject(mainContext(), name) || contextObject(assistantContext(), name))
                objects << name;
        QVERIFY(objects.contains("gVaultModel"));
        QVERIFY(objects.contains("cPrimaryVault"));
        QStringList faults;
        for (const MemberUse& use : memberUses(folder, objects)) {
            // The assistant's pages live in its own engine.
            const bool assistant = use.where.startsWith(QLatin1String("helper/"));
            QObject* real = contextObject(assistant ? assistantContext() : mainContext(), use.object);
            if (!real)
                real = contextObject(assistant ? mainContext() : assistantContext(), use.object);
            const QString fault = checkUse(use, real->metaObject());
            if (!fault.isEmpty() && !faults.contains(fault))
                faults << fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // What the tests and their stand-ins read, call and handle on a context object, on the main
    // stack's root and page stack, or on the window's actions, is offered by the program's own
    // object: a stand-in answering a call that the real class lacks, or takes with other
    // arguments, hides a fault.
    // A stand-in's own bookkeeping (`standInOnly`) is the test's to read.
    void theTestsUseOnlyWhatTheObjectsOffer()
    {
        static const QRegularExpression contextName(R"re((?<![.\w])([cg][A-Z]\w+)\b)re");
        static const QRegularExpression bookkeeping(R"re(\bstandInOnly\s*:\s*\[([^\]]*)\])re");
        static const QRegularExpression quoted(R"re("(\w+)")re");
        const QStringList folders{QStringLiteral(KELVRA_QML_DIR), QStringLiteral(KELVRA_UI_DIR)};
        QSet<QString> names;
        QSet<QString> ownMembers;
        for (const QString& folder : folders) {
            QDirIterator files(folder, {"*.qml", "*.js"}, QDir::Files, QDirIterator::Subdirectories);
            while (files.hasNext()) {
                const QString path = files.next();
                if (!path.contains(QLatin1String("/tests/")))
                    continue;
                const QString text = QmlSourceText::read(path);
                auto found = contextName.globalMatch(text);
                while (found.hasNext())
                    names.insert(found.next().captured(1));
                auto lists = bookkeeping.globalMatch(text);
                while (lists.hasNext()) {
                    auto members = quoted.globalMatch(lists.next().captured(1));
                    while (members.hasNext())
                        ownMembers.insert(members.next().captured(1));
                }
            }
        }
        std::unique_ptr<QObject> validator;
        std::unique_ptr<QObject> picker;
        for (const CppStandIn& standIn : cppStandIns(validator, picker))
            ownMembers.unite(standIn.standInOnly);
        QHash<QString, QObject*> objects;
        for (const QString& name : names)
            if (QObject* real = programObject(name))
                objects.insert(name, real);
        for (const char* id : {"gRootItem", "gPageStack"})
            objects.insert(id, runningObject("MainStack.qml", id));
        objects.insert("gActions", runningObject("Kelvra.qml", "gActions"));
        QVERIFY(objects.value("gRootItem") && objects.value("gPageStack") && objects.value("gActions"));
        QVERIFY(objects.contains("gShareImporter"));
        QStringList faults;
        for (const QString& folder : folders)
            for (const MemberUse& use : memberUses(folder, objects.keys(), Sources::Tests)) {
                const QString changed =
                    use.handler && use.member.endsWith(QLatin1String("Changed")) ? use.member.chopped(7) : use.member;
                if (ownMembers.contains(use.member) || ownMembers.contains(changed))
                    continue;
                const QString fault = checkUse(use, objects.value(use.object)->metaObject());
                if (!fault.isEmpty() && !faults.contains(fault))
                    faults << fault;
            }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // The program's object that the screens reach by this name: a context object, or what the
    // main stack and the main window name by id for the screens below them.
    static QObject* namedProgramObject(const QString& name)
    {
        static const QStringList stackNames{"gRootItem", "gPageStack"};
        static const QStringList windowNames{"gActions", "gUIState", "mainWindow"};
        if (stackNames.contains(name))
            return runningObject("MainStack.qml", name);
        if (windowNames.contains(name))
            return runningObject("Kelvra.qml", name);
        static const QRegularExpression contextName(R"re(^[cg][A-Z]\w*$)re");
        return contextName.match(name).hasMatch() ? programObject(name) : nullptr;
    }

    // An object a test's QML declares under a program object's name, made of a type the
    // program does not make that object of: it is made apart from its file (its bindings to
    // the file's other objects left unset) and held against the program's object.
    QStringList compareInline(const NamedObject& found, QObject* real) const
    {
        const QString label = QString("%1 (%2)").arg(found.where, found.name);
        if (found.source.isEmpty())
            return {label + ": a stand-in in a test's QML text; hand over a checked stand-in's file instead"};
        QQmlComponent component(engine());
        component.setData(found.source.toUtf8(), QUrl::fromLocalFile(found.file));
        QQmlContext context(mainContext());
        // Its bindings to the other objects of its file fail here: what they print is no fault of the program.
        const QtMessageHandler previous =
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        std::unique_ptr<QObject> standIn(component.create(&context));
        qInstallMessageHandler(previous);
        if (!standIn)
            return {QString("%1: a stand-in that cannot be made apart from its file (%2); write it as a checked "
                            "stand-in file")
                        .arg(label, component.errorString().trimmed())};
        return compareObjectWithReal(label, standIn.get(), real);
    }

    // What a test declares under a program object's name, made of `type`: a stand-in file that
    // stands for that object, the program's own QML type of it, the program's class, or an
    // inline stand-in held against the real object.
    QStringList checkQmlObject(const NamedObject& found, QObject* real) const
    {
        const QString label = QString("%1 (%2)").arg(found.where, found.name);
        if (!found.boundTo.isEmpty())
            return checkBinding(found, label);
        // The main stack's page stack is reached through its root, never made apart from it.
        if (found.name == QLatin1String("gPageStack"))
            return {label + ": a page stack of the test's own; bind gPageStack to a StandInRootItem's gPageStack"};
        const QString type = found.types.value(0).section('.', -1);
        const QString file = typeFile(found.file, type, QStringLiteral(KELVRA_QML_DIR));
        if (!file.isEmpty() && file.contains(QLatin1String("/tests/"))) {
            const QString standsFor = standsForIn(file);
            if (standsFor.isEmpty())
                return {QString("%1: %2 names nothing it stands for").arg(label, type)};
            if (standsFor != found.name && standsFor.section('#', 1) != found.name)
                return {QString("%1: %2 stands for %3").arg(label, type, standsFor)};
            return {};
        }
        const QByteArray className = real->metaObject()->className();
        if (!file.isEmpty()) {
            if (className.startsWith((type + "_QML").toLatin1()))
                return {};
            return {QString("%1: the program's %2, where the program's object is a %3").arg(label, type, className)};
        }
        const QStringList chain = classChain(real->metaObject());
        if (!className.contains("_QML") && (chain.contains(type) || chain.contains("QQuick" + type)))
            return {};
        return compareInline(found, real);
    }

    // A property bound to another object's (`property T gName: other.gName`) is held by what that
    // object is: a member of the same name of a stand-in file that says it stands for it, or of
    // the program's own file; gPageStack only as the page stack of a StandInRootItem or of the
    // program's main stack.
    static QStringList checkBinding(const NamedObject& found, const QString& label)
    {
        const QString file = found.boundType.isEmpty()
                                 ? QString()
                                 : typeFile(found.file, found.boundType, QStringLiteral(KELVRA_QML_DIR));
        const QString member = found.boundTo.section('.', 1);
        if (found.name == QLatin1String("gPageStack")) {
            const bool stack =
                found.boundType == QLatin1String("StandInRootItem") || found.boundType == QLatin1String("MainStack");
            if (stack && !file.isEmpty() && member == found.name)
                return {};
            return {QString("%1: bound to %2, not to a StandInRootItem's gPageStack").arg(label, found.boundTo)};
        }
        if (!file.isEmpty() && member == found.name) {
            if (!file.contains(QLatin1String("/tests/")))
                return {};
            const QString text = QmlSourceText::read(file);
            if (text.contains(QString("standsFor: \"%1\"").arg(found.name)))
                return {};
        }
        return {QString("%1: bound to %2, which no stand-in file or program file holds under this name")
                    .arg(label, found.boundTo)};
    }

    // The QML file a URL of a C++ test names: the program's under qrc:/qml, else a local one.
    static QString qmlPath(const QString& url)
    {
        if (url.startsWith(QLatin1String("qrc:/qml/")))
            return QStringLiteral(KELVRA_QML_DIR) + url.mid(8);
        return QUrl(url).isLocalFile() ? QUrl(url).toLocalFile() : QString();
    }

    // What a C++ test hands to an engine under a program object's name is of the program's
    // class or of a stand-in class held against that class; a bare QObject is made from the
    // program's own QML file of that object, or from a stand-in file that stands for it.
    // `standInClasses`: each stand-in class to the class of the program's object it is held against.
    static QString checkCppObject(const NamedObject& found, QObject* real,
                                  const QMultiHash<QString, QString>& standInClasses)
    {
        const QString label = QString("%1 (%2, %3)").arg(found.where, found.name, found.value);
        if (found.name == QLatin1String("gPageStack"))
            return label + ": a page stack handed over in C++; bind gPageStack to a StandInRootItem's gPageStack";
        const QStringList chain = classChain(real->metaObject());
        for (const QString& type : found.types) {
            const QString name = type.section("::", -1);
            // Every object is a QObject: that says nothing of which it is.
            if (name != QLatin1String("QObject") &&
                (chain.contains(name) || standInClasses.values(name).contains(real->metaObject()->className())))
                return {};
        }
        if (found.types.contains(QLatin1String("QObject"))) {
            const QString file = qmlPath(found.qmlFile);
            if (file.isEmpty())
                return label + ": a bare QObject that no QML file the check can find makes";
            const QString base = QFileInfo(file).completeBaseName();
            if (!file.contains(QLatin1String("/tests/")) &&
                QByteArray(real->metaObject()->className()).startsWith((base + "_QML").toLatin1()))
                return {};
            const QString standsFor = standsForIn(file);
            if (file.contains(QLatin1String("/tests/")) &&
                (standsFor == found.name || standsFor.section('#', 1) == found.name))
                return {};
            return QString("%1: made from %2, where the program's object is a %3")
                .arg(label, found.qmlFile, real->metaObject()->className());
        }
        return QString("%1: a %2, neither the program's %3 nor a stand-in held against it")
            .arg(label, found.types.isEmpty() ? QString("value of no class found") : found.types.join(" or "),
                 real->metaObject()->className());
    }

    // Each object a test declares under the name of a program's object, inline in its QML, in
    // a C++ test's QML text or handed over in C++, is the program's own or is held against it:
    // no stand-in slips by unchecked for want of a file that names what it stands for.
    void theTestsInlineStandInsMatchTheProgramsObjects()
    {
        std::unique_ptr<QObject> validator;
        std::unique_ptr<QObject> picker;
        QMultiHash<QString, QString> standInClasses;
        for (const CppStandIn& standIn : cppStandIns(validator, picker))
            if (standIn.real)
                standInClasses.insert(QString::fromLatin1(standIn.standIn->className()).section("::", -1),
                                      QString::fromLatin1(standIn.real->metaObject()->className()));
        const QList<NamedObject> found =
            namedObjects({QStringLiteral(KELVRA_UI_DIR), QStringLiteral(KELVRA_QML_DIR)},
                         [](const QString& name) { return namedProgramObject(name) != nullptr; });
        QStringList faults;
        int inQml = 0;
        for (const NamedObject& object : found) {
            // The stubs' own checks hold them against the program.
            if (object.file.startsWith(kStubs))
                continue;
            QObject* real = namedProgramObject(object.name);
            if (object.inQml) {
                ++inQml;
                faults << checkQmlObject(object, real);
            } else {
                const QString fault = checkCppObject(object, real, standInClasses);
                if (!fault.isEmpty())
                    faults << fault;
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
        QVERIFY(inQml >= 20);
        QVERIFY(found.size() - inQml >= 100);
    }

    // The screens' tests protect their secrets with a cipher of their own, in their QML and in
    // their C++: its texts look as the core's protected texts look (the same digits and lengths,
    // "" for the empty secret) and open as they open, either case, and to the empty secret
    // where they do not open.
    void theTestsCiphersShapeTextsAsTheCoreDoes()
    {
        QQmlComponent component(engine());
        component.setData(QString("import QtQml 2.2\nimport \"%1\" as Cipher\nQtObject {\n"
                                  "function encode(text) { return Cipher.encode(text) }\n"
                                  "function decode(data) { return Cipher.decode(data) } }\n")
                              .arg(QUrl::fromLocalFile(kStubs + "stubcipher.js").toString())
                              .toUtf8(),
                          QUrl());
        std::unique_ptr<QObject> script(component.create());
        QVERIFY2(script, qPrintable(component.errorString()));
        const auto call = [&](const char* function, const QString& argument) {
            QVariant result;
            QMetaObject::invokeMethod(script.get(), function, Q_RETURN_ARG(QVariant, result),
                                      Q_ARG(QVariant, argument));
            return result.toString();
        };
        using Conversion = std::function<QString(const QString&)>;
        const QList<std::tuple<QString, Conversion, Conversion>> ciphers{
            {"stubcipher.js", [&](const QString& text) { return call("encode", text); },
             [&](const QString& data) { return call("decode", data); }},
            {"ScreenStandIns.h", ScreenStandIns::protect, ScreenStandIns::unprotect},
        };
        QVERIFY(!ProtectedText::protect(*Kelvra::makeSecureString("a")).isEmpty());
        // Around the block's length, and texts outside ASCII, whose UTF-8 is longer.
        const QStringList texts{"",
                                "a",
                                "hunter2",
                                QString(15, 'x'),
                                QString(16, 'x'),
                                QString(33, 'x'),
                                QString::fromUtf8("Gr\xc3\xbc\xc3\x9f"
                                                  "e \xe2\x82\xac"),
                                QString::fromUtf8("\xf0\x9f\x94\x91 key")};
        QStringList faults;
        for (const QString& text : texts) {
            const QString core = ProtectedText::protect(*Kelvra::makeSecureString(text.toUtf8().constData()));
            if (opened(core) != text || opened(core.toUpper()) != text)
                faults << QString("\"%1\": the core opens its text to \"%2\"").arg(text, opened(core));
            for (const auto& [name, encode, decode] : ciphers) {
                const QString ours = encode(text);
                if (shapeOf(ours) != shapeOf(core))
                    faults << QString("%1, \"%2\": %3, the core's %4").arg(name, text, shapeOf(ours), shapeOf(core));
                if (decode(ours) != text || decode(ours.toUpper()) != text)
                    faults << QString("%1, \"%2\": opens its text to \"%3\"").arg(name, text, decode(ours));
            }
            // The QML reads what the C++ stand-ins protect.
            if (std::get<1>(ciphers.at(0))(text) != std::get<1>(ciphers.at(1))(text))
                faults << QString("\"%1\": the two ciphers protect it apart").arg(text);
        }
        // Cut short of a block, odd, no hex at all, or not made by the cipher.
        const QString whole = ScreenStandIns::protect("hunter2");
        for (const QString& unopened : {whole.left(30), whole.left(31), QString("zz"), whole.mid(2) + "00"}) {
            if (unopened.size() % 32 != 0 && !opened(unopened).isEmpty())
                faults << QString("%1: the core opens it to \"%2\"").arg(unopened, opened(unopened));
            for (const auto& [name, encode, decode] : ciphers)
                if (!decode(unopened).isEmpty())
                    faults << QString("%1, %2: opens to \"%3\"").arg(name, unopened, decode(unopened));
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }

    // What the screens read and call through the id of an object of a type the
    // program registers in C++ is offered by that type.
    void theScreensUseOnlyWhatTheRegisteredTypesOffer()
    {
        const QString folder = QStringLiteral(KELVRA_QML_DIR);
        QHash<QString, const QMetaObject*> registered;
        for (const QString& type : placedTypes(folder)) {
            QQmlComponent probe(engine());
            probe.setData(QString("import Kelvra 1.0\n%1 {}\n").arg(type).toUtf8(), QUrl());
            if (probe.isError())
                continue;
            // Only the types the module has of its own; the stock ones it re-exports are not asked.
            std::unique_ptr<QObject> object(probe.create(mainContext()));
            if (object && !QByteArray(object->metaObject()->className()).contains("_QML") &&
                !QByteArray(object->metaObject()->className()).startsWith("QQuick"))
                registered.insert(type, object->metaObject());
        }
        QVERIFY(registered.contains("FilePickerDialog"));
        QStringList faults;
        for (const MemberUse& use : idUses(folder, registered.keys())) {
            const QString fault = checkUse(use, registered.value(use.object));
            if (!fault.isEmpty() && !faults.contains(fault))
                faults << fault;
        }
        QVERIFY2(faults.isEmpty(), qPrintable(failures(faults)));
    }
};

int runStandInsTest(int argc, char** argv)
{
    StandInsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StandIns.moc"
