#include "utils/SqlRegexp.h"
#include "RegexpDbSupport.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

using KelvraTest::Db;
using KelvraTest::openRegexpDb;
using KelvraTest::prepare;
using KelvraTest::Stmt;

void bindText(sqlite3_stmt* stmt, int index, const std::optional<std::string>& value)
{
    if (value)
        sqlite3_bind_text(stmt, index, value->data(), static_cast<int>(value->size()), SQLITE_TRANSIENT);
    else
        sqlite3_bind_null(stmt, index);
}

// `text REGEXP pattern`, both bound, as the item queries write it.
int matches(sqlite3* db, const std::optional<std::string>& text, const std::optional<std::string>& pattern)
{
    Stmt stmt = prepare(db, "SELECT ?1 REGEXP ?2");
    bindText(stmt.get(), 1, text);
    bindText(stmt.get(), 2, pattern);
    EXPECT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
    return sqlite3_column_int(stmt.get(), 0);
}

} // namespace

TEST(SqlRegexp, LiteralCaseInsensitiveContainment)
{
    Db db = openRegexpDb();
    struct Case {
        std::optional<std::string> text;
        std::optional<std::string> pattern;
        int expected;
    };
    const Case cases[] = {
        {"abc", "a.c", 0}, // no pattern syntax: '.' is a dot
        {"xA.Cx", "a.c", 1},
        {"Mail Login", "LOGIN", 1},
        {"anything", "", 1},
        {std::nullopt, "", 1},
        {std::nullopt, "a", 0},
        {"a", std::nullopt, 1},
        {"grüne Äpfel", "äPFEL", 1}, // Unicode case folding, not only ASCII
        {"ΣΟΦΊΑ", "σοφία", 1},
        {"straße", "STRASSE", 0}, // simple folding: ß is no "ss"
        {"price [50%]", "[50%]", 1},
        {"a*b", ".*", 0},
        {"ab", "abc", 0},
        {"", "", 1},
        // Characters outside ASCII that fold onto ASCII letters, both ways round.
        {"Temperature 5\xE2\x84\xAA", "5k", 1}, // KELVIN SIGN folds to "k"
        {"bank", "BAN\xE2\x84\xAA", 1},
        {"kilo", "\xE2\x84\xAAILO", 1},
        {"loooong text ending in Mail", "MAIL", 1},
        {"a@b[c]", "A`B{C}", 0}, // only letters fold: '@' is no '`'
        {"ZZ", "zz", 1},
        {"mmmmMAIx", "mail", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matches(db.get(), c.text, c.pattern), c.expected)
            << (c.text ? *c.text : "NULL") << " REGEXP " << (c.pattern ? *c.pattern : "NULL");
}

TEST(SqlRegexp, HostileRegularExpressionsCostNothing)
{
    Db db = openRegexpDb();
    // Catastrophic for a backtracking engine; here it is only text.
    const std::string text(20000, 'a');
    EXPECT_EQ(matches(db.get(), text + "b", "(a+)+$"), 0);
    EXPECT_EQ(matches(db.get(), "x(a+)+$y", "(A+)+$"), 1);
}

TEST(SqlRegexp, OnePatternAcrossManyRows)
{
    Db db = openRegexpDb();
    ASSERT_EQ(sqlite3_exec(db.get(), "CREATE TABLE item(title TEXT);", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::vector<std::optional<std::string>> titles = {"Bank", "bank of x", std::nullopt, "Bakery", "My BANK", ""};
    for (const auto& title : titles) {
        Stmt insert = prepare(db.get(), "INSERT INTO item VALUES (?1)");
        bindText(insert.get(), 1, title);
        ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE);
    }
    Stmt query = prepare(db.get(), "SELECT title FROM item WHERE title REGEXP ?1 ORDER BY rowid");
    for (const char* pattern : {"bank", "BAN"}) {
        sqlite3_reset(query.get());
        bindText(query.get(), 1, std::string(pattern));
        std::vector<std::string> found;
        while (sqlite3_step(query.get()) == SQLITE_ROW)
            found.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(query.get(), 0)));
        EXPECT_EQ(found, (std::vector<std::string>{"Bank", "bank of x", "My BANK"})) << pattern;
    }
    // A pattern that changes from row to row (a column) is read per row.
    Stmt columnPattern = prepare(db.get(), "SELECT count(*) FROM item a, item b WHERE a.title REGEXP b.title");
    ASSERT_EQ(sqlite3_step(columnPattern.get()), SQLITE_ROW);
    // Patterns NULL and "" match all 6 rows each; "Bank" is in 3 titles; the other 3 only in themselves.
    EXPECT_EQ(sqlite3_column_int(columnPattern.get(), 0), 6 + 6 + 3 + 1 + 1 + 1);
}

TEST(SqlRegexp, NoConnectionNoRegistration) { EXPECT_FALSE(registerRegexpFunction(nullptr)); }
