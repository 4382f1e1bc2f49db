// The folded form must give, by plain byte containment, the answer of the SQL
// function regexp for every text and word: the item search relies on it.
#include "utils/SearchFolding.h"
#include "RegexpDbSupport.h"
#include "utils/SqlRegexp.h"

#include <sqlcipher/sqlite3.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Kelvra;

namespace {

SecureString folded(const std::string& text)
{
    SecureString out;
    appendSearchFolded(text, out);
    return out;
}

// Texts where simple folding, ASCII lowering and QString's reading of UTF-8 part ways.
const std::vector<std::string> kPieces = {
    "",
    "Mail",
    "mAIL",
    "a.c",
    "[50%]",
    "\xC3\x84rger",     // Ärger
    "\xC3\xA4RGER",     // äRGER
    "Stra\xC3\x9F\x65", // Straße
    "STRASSE",
    "STRA\xE1\xBA\x9E\x45", // STRAẞE, capital sharp s folds onto ß
    "5\xE2\x84\xAA",        // 5 and KELVIN SIGN, which folds onto "k"
    "5k",
    "\xCE\xA3\xCE\x9F\xCE\xA6\xCE\x8A\xCE\x91", // ΣΟΦΊΑ
    "\xCF\x83\xCE\xBF\xCF\x86\xCE\xAF\xCE\xB1", // σοφία
    "\xCF\x82",                                 // final sigma folds onto σ
    "\xC4\xB0stanbul",                          // İ has no simple folding
    "istanbul",
    "\xC4\xB1", // dotless ı
    "\xC5\xBF", // long s folds onto "s"
    "\xC2\xB5", // micro sign folds onto μ
    "\xCE\xBC",
    "\xEF\xAC\x81", // the ligature ﬁ folds only fully
    "fi",
    "e\xCC\x81",                // e and a combining acute
    "\xC3\xA9",                 // é, precomposed
    "\xC3\x89",                 // É
    "\xF0\x90\x90\x80",         // DESERET CAPITAL LONG I, beyond the BMP
    "\xF0\x90\x90\xA8",         // its small letter
    "\xF0\x9F\x98\x80",         // an emoji
    "\xE1\x8E\xA0",             // Cherokee Ꭰ; the small letter folds onto it
    "\xEA\xAD\xB0",             // ꭰ
    "\xC7\x84\xC7\x85\xC7\x86", // DŽ Dž dž
    "\xC3",                     // cut short: not UTF-8
    "\xFF\xFEzz",
    "\xEF\xBF\xBD", // the replacement character itself
    std::string("a\0b", 3),
    "ZZ",
};

} // namespace

TEST(SearchFolding, ByteContainmentAgreesWithTheSqlFunction)
{
    const KelvraTest::Db db = KelvraTest::openRegexpDb();
    ASSERT_TRUE(db);
    const KelvraTest::Stmt stmt = KelvraTest::prepare(db.get(), "SELECT ?1 REGEXP ?2");
    ASSERT_TRUE(stmt);

    // Every piece, every pair of pieces, and every cut of each (also inside a character).
    std::vector<std::string> texts = kPieces;
    for (const std::string& a : kPieces)
        for (const std::string& b : kPieces)
            texts.push_back(a + " " + b);
    std::vector<std::string> words = kPieces;
    for (const std::string& piece : kPieces)
        for (size_t cut = 1; cut < piece.size(); ++cut) {
            words.push_back(piece.substr(0, cut));
            words.push_back(piece.substr(cut));
        }

    std::vector<SecureString> foldedWords;
    for (const std::string& word : words)
        foldedWords.push_back(folded(word));

    int disagreements = 0;
    for (const std::string& text : texts) {
        const SecureString foldedText = folded(text);
        for (size_t w = 0; w < words.size(); ++w) {
            const std::string& word = words[w];
            sqlite3_reset(stmt.get());
            sqlite3_bind_text(stmt.get(), 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
            sqlite3_bind_text(stmt.get(), 2, word.data(), static_cast<int>(word.size()), SQLITE_STATIC);
            ASSERT_EQ(sqlite3_step(stmt.get()), SQLITE_ROW);
            const bool bySql = sqlite3_column_int(stmt.get(), 0) != 0;
            const bool byFolding = foldedText.find(foldedWords[w]) != SecureString::npos;
            if (bySql != byFolding && ++disagreements <= 20)
                ADD_FAILURE() << "'" << text << "' holds '" << word << "': SQL " << bySql << ", folded " << byFolding;
        }
    }
    EXPECT_EQ(disagreements, 0);
}

TEST(SearchFolding, AsciiIsLoweredAndTheRestFoldedAsUtf8)
{
    EXPECT_EQ(folded("MiXed 123 @[`{"), "mixed 123 @[`{");
    EXPECT_EQ(folded("\xC3\x84rger"), "\xC3\xA4rger");
    EXPECT_EQ(folded("5\xE2\x84\xAA"), "5k");
    EXPECT_EQ(folded("\xF0\x90\x90\x80"), "\xF0\x90\x90\xA8");
    EXPECT_EQ(folded("Stra\xC3\x9F\x65"), "stra\xC3\x9F\x65");
    EXPECT_EQ(folded("\xC3"), "\xEF\xBF\xBD");
    SecureString appended("kept ");
    appendSearchFolded("MORE", appended);
    EXPECT_EQ(appended, "kept more");
}
