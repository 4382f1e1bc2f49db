/*
 * Checks how a page's address becomes the site name used for matching, and how logins for that
 * site are fetched and merged. siteDomain yields either host with port or the registrable domain,
 * and matchLoginsForSite asks the core once or twice with it. DomainCore stands in for the core:
 * it records each query as a key of domain and host flag and returns the rows stored under that
 * key. The tests can therefore compare both the resulting rows and the questions asked.
 */
#include "assistant/domain/SiteDomain.h"
#include "shell/bridge/CommandProcessorUI.h"

#include "ScriptedCore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

namespace {

Kelvra::NativeListRow row(const char* uuid)
{
    Kelvra::NativeListRow r;
    r.uuid = uuid;
    r.vault_uuid = "primary";
    r.title = std::string("Login ") + uuid;
    return r;
}

// A core that answers each "match_url" with the rows listed for that domain and flag.
struct DomainCore {
    // Members are built in the order of their declaration, so core has to come before bridge,
    // which is constructed from it.
    std::shared_ptr<ScriptedCore> core = std::make_shared<ScriptedCore>();
    CommandProcessorUI bridge{core};
    // The lists hold bare pointers, so whoever fills them must keep the texts alive until the last
    // query has run.
    std::map<std::string, std::vector<const char*>> rowsByQuery; // "domain|0" or "domain|1"
    std::vector<std::string> queries;

    DomainCore()
    {
        core->listReply = [this](const std::string&, const std::string& data, const std::string&) {
            const QJsonObject request = QJsonDocument::fromJson(QByteArray::fromStdString(data)).object();
            // For example, match_url example.com with the host flag set gives the key
            // example.com|1.
            const std::string key = request.value("match_url").toString().toStdString() + "|" +
                                    (request.value("SP_BROWSER_KEY_MATCH_HOSTNAME_ON_AUTOFILL").toBool() ? "1" : "0");
            queries.push_back(key);
            Kelvra::NativeListResult result;
            // Indexing the map adds an empty list for an unknown key, so a query nobody prepared
            // returns no rows instead of failing.
            for (const char* uuid : rowsByQuery[key])
                result.rows.push_back(row(uuid));
            return result;
        };
    }
};

// Renders rows as short texts for comparison: an exact match a stays a, while a match b marked
// isSimilar becomes b~.
QStringList uuidsOf(const ItemRows& rows)
{
    QStringList list;
    for (const ItemRow& r : rows)
        list << r->uuid + (r.toMap().value("isSimilar").toBool() ? "~" : "");
    return list;
}

} // namespace

class SiteDomainTest : public QObject {
    Q_OBJECT
private slots:
    void siteDomain_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("withHost");
        QTest::addColumn<QString>("registrable");
        QTest::newRow("plain") << "https://example.com/login"
                               << "example.com"
                               << "example.com";
        // co.uk is a public suffix, so the registrable domain needs one label more than usual:
        // example.co.uk.
        QTest::newRow("subdomain") << "https://login.shop.example.co.uk/a"
                                   << "login.shop.example.co.uk"
                                   << "example.co.uk";
        QTest::newRow("port") << "https://example.com:8443/x"
                              << "example.com:8443"
                              << "example.com";
        // siteDomain leaves www in place; it is fetchMatchingLogins that strips it before the
        // query.
        QTest::newRow("www kept here") << "https://www.example.com/"
                                       << "www.example.com"
                                       << "example.com";
        QTest::newRow("no scheme") << "mail.example.org/inbox"
                                   << "mail.example.org"
                                   << "example.org";
        // An IP address has no registrable part, so it comes back whole and loses just the port.
        QTest::newRow("ipv4") << "http://192.168.1.20:8080/"
                              << "192.168.1.20:8080"
                              << "192.168.1.20";
        QTest::newRow("single label") << "http://intranet/"
                                      << "intranet"
                                      << "intranet";
        QTest::newRow("suffix only") << "https://co.uk/"
                                     << "co.uk"
                                     << "co.uk";
        // github.io counts as a suffix under which separate people hold names, so alice.github.io
        // is a site of its own and does not shrink to github.io.
        QTest::newRow("private suffix") << "https://alice.github.io/p"
                                        << "alice.github.io"
                                        << "alice.github.io";
        // Names outside ASCII come back in their encoded xn-- form, in which the core is then
        // asked.
        QTest::newRow("idn") << "https://bücher.example.de/"
                             << "xn--bcher-kva.example.de"
                             << "example.de";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }

    void siteDomain()
    {
        QFETCH(QString, url);
        QFETCH(QString, withHost);
        QFETCH(QString, registrable);
        QCOMPARE(SiteDomain::siteDomain(url, true), withHost);
        QCOMPARE(SiteDomain::siteDomain(url, false), registrable);
        QCOMPARE(SiteDomain::registrableDomain(url), registrable);
    }

    void wwwIsStrippedOnceAndOnlyInLowerCase_data()
    {
        QTest::addColumn<QString>("domain");
        QTest::addColumn<QString>("sent");
        QTest::newRow("www") << "www.example.com"
                             << "example.com";
        QTest::newRow("capitals") << "WWW.example.com"
                                  << "WWW.example.com";
        QTest::newRow("twice") << "www.www.example.com"
                               << "www.example.com";
        QTest::newRow("none") << "example.com"
                              << "example.com";
        QTest::newRow("empty") << ""
                               << "";
    }

    void wwwIsStrippedOnceAndOnlyInLowerCase()
    {
        QFETCH(QString, domain);
        QFETCH(QString, sent);
        DomainCore core;
        SiteDomain::fetchMatchingLogins(core.bridge, domain, true, "v1");
        QCOMPARE(core.queries.size(), size_t(1));
        QCOMPARE(QString::fromStdString(core.queries[0]), sent + "|1");
        // rfind with position 0 tests for a prefix: the recorded request must start with the
        // command and the vault passed in.
        QVERIFY(core.core->requests()[0].rfind("list_native|v1|", 0) == 0);
    }

    // exact holds the rows for the full host and wide those for the registrable domain. The merged
    // list puts exact rows first, then the wide rows not yet present, marked as similar. With host
    // matching off, the wide column is not loaded into the core.
    void similarRows_data()
    {
        QTest::addColumn<bool>("hostMatching");
        QTest::addColumn<QStringList>("exact");
        QTest::addColumn<QStringList>("wide");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("off: one query") << false << QStringList{"a"} << QStringList{"a", "b"} << QStringList{"a"};
        QTest::newRow("on: new wide rows are similar")
            << true << QStringList{"a"} << QStringList{"a", "b", "c"} << QStringList{"a", "b~", "c~"};
        QTest::newRow("on: a row of both is exact once")
            << true << QStringList{"a", "b"} << QStringList{"b", "a", "c"} << QStringList{"a", "b", "c~"};
        // As many wide rows as exact ones, one of them new: it is still a similar match.
        QTest::newRow("on: equal counts keep the new row")
            << true << QStringList{"a", "b"} << QStringList{"a", "c"} << QStringList{"a", "b", "c~"};
        QTest::newRow("on: no exact rows") << true << QStringList{} << QStringList{"c"} << QStringList{"c~"};
        QTest::newRow("on: nothing wide") << true << QStringList{"a"} << QStringList{} << QStringList{"a"};
    }

    void similarRows()
    {
        QFETCH(bool, hostMatching);
        QFETCH(QStringList, exact);
        QFETCH(QStringList, wide);
        QFETCH(QStringList, expected);
        DomainCore core;
        // This list must be complete before a pointer is taken from it. Growing the vector can
        // move its strings, and short texts live inside the string object, so earlier c_str()
        // results would dangle.
        std::vector<std::string> keep; // the texts the row lists point into
        for (const QString& u : exact + wide)
            keep.push_back(u.toStdString());
        std::vector<const char*>& exactRows =
            core.rowsByQuery[hostMatching ? "shop.example.com:8443|1" : "example.com|0"];
        for (int i = 0; i < exact.size(); ++i)
            exactRows.push_back(keep[size_t(i)].c_str());
        if (hostMatching) {
            // Adding this second key leaves the reference exactRows valid, since a std::map does
            // not move its entries. The wide texts follow the exact ones in keep: with exact a and
            // wide a, b, c, wide row 1 is keep[2], which is b.
            std::vector<const char*>& wideRows = core.rowsByQuery["example.com|0"];
            for (int i = 0; i < wide.size(); ++i)
                wideRows.push_back(keep[size_t(exact.size() + i)].c_str());
        }
        const QString url = "https://shop.example.com:8443/login";
        const QString site = SiteDomain::siteDomain(url, hostMatching);
        const ItemRows rows = SiteDomain::matchLoginsForSite(core.bridge, site, url, "primary", hostMatching);
        QCOMPARE(uuidsOf(rows), expected);
        QCOMPARE(core.queries.size(), size_t(hostMatching ? 2 : 1));
    }

    // Numbers, booleans, lists and nested maps must stay what they are: 3 may not turn into the
    // text "3". The expected keys are in sorted order, so uuid comes last although it is given
    // first.
    void variantMapKeepsJsonKinds()
    {
        const QVariantMap map{
            {"uuid", "i1"}, {"count", 3}, {"flag", true}, {"nested", QVariantMap{{"list", QVariantList{1, "two"}}}}};
        const SecureJson json = SiteDomain::variantMapToSecureJson(map);
        QCOMPARE(QString::fromStdString(SecureJsonText::dump(json)),
                 QString(R"({"count":3,"flag":true,"nested":{"list":[1,"two"]},"uuid":"i1"})"));
    }
};

QTEST_GUILESS_MAIN(SiteDomainTest)
#include "tst_SiteDomain.moc"
