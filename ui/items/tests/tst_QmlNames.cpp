/*
 * Pins the method signatures and a few property names of five item types as the Qt meta-object
 * system reports them, without creating an object of any of them. A data table pairs a type's
 * static meta-object with the signatures expected of it; the test function runs once per row and
 * compares the two lists whole. A separate test looks up names singly, which also reaches members
 * inherited from a base class.
 */
#include "items/editor/EditTemplateModel.h"
#include "items/icons/FaviconHandler.h"
#include "items/icons/IconModel.h"
#include "items/models/TemplateModel.h"
#include "items/page/AttachmentData.h"

#include <QMetaMethod>
#include <QtTest>

// The test table keeps cells by meta-type, so this pointer type has to be known to that system
// before addColumn and QFETCH can carry it.
Q_DECLARE_METATYPE(const QMetaObject*)

// The screens bind these names as they are spelled (misspellings included):
// a rename compiles but breaks the screens at run time.
class QmlNamesTest : public QObject {
    Q_OBJECT

    // The methods `meta` declares itself, as normalised signatures, in declaration order.
    static QStringList ownMethods(const QMetaObject& meta)
    {
        // Counting from methodOffset() skips what the base classes declare. moc lists signals
        // first, then slots, then invokable methods, so turning a slot into an invokable moves its
        // entry, and a default argument adds a second, shorter signature.
        QStringList out;
        for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
            out << QString::fromLatin1(meta.method(i).methodSignature());
        return out;
    }

private slots:
    // Qt Test finds this table by the _data suffix and runs it before the test function of the
    // same name.
    void methodsKeepTheirNamesAndOrder_data()
    {
        QTest::addColumn<const QMetaObject*>("meta");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("FaviconHandler") << &FaviconHandler::staticMetaObject
                                        << QStringList{"faviconProgress(QJsonObject)",
                                                       "faviconFinished(QJsonObject)",
                                                       "faviconErrorOccured(QJsonObject)",
                                                       "handleNotification(QString,QString,QJsonObject,QString)",
                                                       "getFavIconStatus()",
                                                       "retryFavicons()"};
        // Signatures are normalised: a const QString& parameter appears as QString, and parameter
        // names are absent.
        QTest::newRow("AttachmentData") << &AttachmentData::staticMetaObject
                                        << QStringList{"dataChanged(QString)", "errorOccured(int)", "data()",
                                                       "getData(QJsonObject)", "fetchData(QString,QString,int)"};
        QTest::newRow("TemplateModel") << &TemplateModel::staticMetaObject
                                       << QStringList{"getAllCategories(QString)",
                                                      "getAllTemplatesForCategoryUUID(QString,QString)",
                                                      "getAllCustomTemplates(QString)", "getAllTemplates(QString)",
                                                      "deleteTemplate(QString,QString)"};
        QTest::newRow("IconModel") << &IconModel::staticMetaObject
                                   << QStringList{"getIconsFromFolder(QString,QString)"};
        // get(int) comes with the shared list-model base.
        QTest::newRow("EditTemplateModel") << &EditTemplateModel::staticMetaObject
                                           << QStringList{"reload()",
                                                          "templateTitleChanged(QString)",
                                                          "pageTitleChanged(QString)",
                                                          "iconPathChanged(QString)",
                                                          "showTemplatePageForEditMode(QString,QString,QString)",
                                                          "showTemplatePageForNewMode(QString,QString)",
                                                          "showTemplatePageForDuplicateMode(QString,QString,QString)",
                                                          "setIconPath(QString)",
                                                          "saveAction()",
                                                          "setTemplateTitle(QString)",
                                                          "setTemplateCategoryUUID(QString)",
                                                          "getWithUUID(QString)",
                                                          "setValue(int,QString)",
                                                          "setFieldData(int,QVariantMap)",
                                                          "arrangeFieldWithOrderUUIDs(QVariantList)",
                                                          "items()",
                                                          "indexOfUuid(QString)",
                                                          "append(QVariantMap)",
                                                          "remove(int)",
                                                          "generateCustomUIDforNewField()",
                                                          "getLargestOrderNumberInItem()",
                                                          "setIconWithImage(QString)",
                                                          "setIconWithCustom(QString,QString)"};
    }
    // A method added, removed or moved in one of the listed classes fails its row, so the table
    // has to be changed together with the class.
    void methodsKeepTheirNamesAndOrder()
    {
        // The names and types given to QFETCH must match the columns declared in the _data
        // function.
        QFETCH(const QMetaObject*, meta);
        QFETCH(QStringList, expected);
        QCOMPARE(ownMethods(*meta), expected);
    }

    void propertiesKeepTheirNames()
    {
        // indexOfProperty returns -1 for an unknown name; 0 is a valid index, hence the comparison
        // with >= 0.
        QVERIFY(AttachmentData::staticMetaObject.indexOfProperty("data") >= 0);
        // The name doubles as the failure message, since the loop would otherwise not tell which
        // property is missing.
        for (const char* name : {"templateTitle", "pageTitle", "iconPath"})
            QVERIFY2(EditTemplateModel::staticMetaObject.indexOfProperty(name) >= 0, name);
        // indexOfMethod searches base classes too, so it finds get(int), which ownMethods leaves
        // out. It expects the normalised signature, without spaces.
        QVERIFY(EditTemplateModel::staticMetaObject.indexOfMethod("get(int)") >= 0);
    }
};

QTEST_MAIN(QmlNamesTest)
#include "tst_QmlNames.moc"
