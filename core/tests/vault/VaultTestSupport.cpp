/*
 * Sets up the vault and secure settings that the vault tests run against, and gives them ways to
 * look at stored data from outside. The fixture opens the process-wide settings, creates a vault
 * beside them and takes both down in reverse order. Its query helpers read the vault through its
 * own connection, while the command helpers start the sqlcipher tool or the Python peer through
 * the shell and hand back exit status and output.
 */
#include "VaultTestSupport.h"

#include "db/Statement.h"
#include "records/Item.h"
#include "settings/SecureSettings.h"
#include "vault/ItemManager.h"
#include "vault/Vault.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

namespace VaultTest {

CommandResult run(const std::string& command)
{
    CommandResult result;
    // If the pipe cannot be opened, the result keeps its default status of -1 and empty output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.out.append(buffer.data(), n);
    const int status = pclose(pipe);
    // Only a normal exit has an exit code, so a command ended by a signal also reports -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A single quote cannot be escaped inside single quotes, so the text is closed, an escaped quote
// added, and the text reopened: it's becomes 'it'\''s'.
std::string quote(const std::string& text)
{
    std::string out = "'";
    for (char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

CommandResult sqlcipher(const std::string& db, const std::string& rawKey, const std::string& sql)
{
    std::string command = "sqlcipher -batch " + quote(db);
    // The key goes in front of the query because SQLCipher needs it before the database is first
    // read.
    if (!rawKey.empty())
        command += " " + quote("PRAGMA key=\"" + rawKey + "\";");
    command += " " + quote(sql);
    return run(command);
}

CommandResult peer(const std::string& arguments)
{
    // Without the variable the script is looked for under "data" in the current directory.
    const char* data = std::getenv("KELVRA_TEST_DATA");
    const std::string script = std::string(data ? data : "data") + "/vault/vault_peer.py";
    // The system interpreter starts fast and carries the Debian python3-cryptography.
    const char* python = access("/usr/bin/python3", X_OK) == 0 ? "/usr/bin/python3" : "python3";
    // Only the script path is quoted. The arguments reach the shell as they are, so callers pass
    // plain words such as hex and uuids.
    return run(std::string(python) + " " + quote(script) + " " + arguments);
}

std::string trimmed(const std::string& text)
{
    size_t b = 0, e = text.size();
    // The cast is needed because isspace is undefined for negative char values. For blank text
    // both ends meet and the result is empty.
    while (b < e && isspace(static_cast<unsigned char>(text[b])))
        ++b;
    while (e > b && isspace(static_cast<unsigned char>(text[e - 1])))
        --e;
    return text.substr(b, e - b);
}

// The text is passed as a C string, so it ends at its first zero byte.
std::unique_ptr<Kelvra::SecureString> secure(const std::string& text) { return Kelvra::makeSecureString(text.c_str()); }

void openSecureSettings(const std::string& dir)
{
    // settingsRows repeats this key of 64 letters "a", so the two have to change together.
    ASSERT_TRUE(Kelvra::SecureSettings::instance().open(dir + "kelvrasettings.db", *secure(std::string(64, 'a'))));
}

void closeSecureSettings() { Kelvra::SecureSettings::instance().close(); }

void addField(Kelvra::Item& item, int uid, const std::string& type, const std::string& value, int order)
{
    auto field = std::make_unique<Kelvra::ItemField>(item.uuid, uid, type + " label", type, secure(value), 0, 0, 1,
                                                     1000, 1000, order, 0, 0, 0);
    field->changed = true;
    item.fields.push_back(std::move(field));
}

std::unique_ptr<Kelvra::Item> makeLogin(const std::string& uuid, const std::string& title, const std::string& username,
                                        const std::string& password)
{
    auto item = std::make_unique<Kelvra::Item>(uuid, "primary", 100, 200, 300, title, "", secure("a note"),
                                               Kelvra::Icon(), 0, 0, 0, 1, "login", "login.default", 0, 0, 0);
    addField(*item, 1, "username", username, 1);
    addField(*item, 2, "url", "https://example.com/login", 2);
    addField(*item, 3, "password", password, 3);
    // Called last, once the fields are in place.
    item->makeSubtitle();
    return item;
}

// Constructor and destructor are defined here because the header only forward-declares Vault, and
// unique_ptr needs the complete type to delete it.
VaultFixture::VaultFixture() = default;
VaultFixture::~VaultFixture() = default;

void VaultFixture::SetUp()
{
    openSecureSettings(dir.path());
    vault = std::make_unique<Kelvra::Vault>(dir.path(), "vault", "primary");
    ASSERT_TRUE(vault->create("Main", "vault/v2", *secure("pw"), "", nullptr, 2, "aes-256-cbc", "pbkdf2"));
    // This is a plain pointer obtained from the vault, to be used only while the vault exists.
    items = vault->itemManager();
    ASSERT_TRUE(items);
}

void VaultFixture::TearDown()
{
    // The vault goes first, while the settings its item writes refresh are still open.
    vault.reset();
    closeSecureSettings();
}

std::string VaultFixture::one(const std::string& sql)
{
    Kelvra::db::Statement s(vault->connection(), sql);
    // A bad statement is recorded as a test failure but does not stop the helper, since the fatal
    // ASSERT macros need a function returning void.
    EXPECT_TRUE(s.ok()) << sql << " " << s.errorText();
    if (s.step() != Kelvra::db::Statement::Step::Row)
        return "<no row>";
    std::string out;
    for (int c = 0; c < s.columnCount(); ++c)
        out += (c ? "|" : "") + s.text(c);
    return out;
}

std::string VaultFixture::all(const std::string& sql)
{
    Kelvra::db::Statement s(vault->connection(), sql);
    EXPECT_TRUE(s.ok()) << sql << " " << s.errorText();
    std::string out;
    while (s.step() == Kelvra::db::Statement::Step::Row) {
        if (!out.empty())
            out += ",";
        for (int c = 0; c < s.columnCount(); ++c)
            out += (c ? "|" : "") + s.text(c);
    }
    return out;
}

bool VaultFixture::exec(const std::string& sql) { return Kelvra::db::exec(vault->connection(), sql); }

std::string VaultFixture::itemKeyHex(const std::string& uuid)
{
    return one("select lower(hex(key)) from item where uuid='" + uuid + "'");
}

std::string VaultFixture::settingsRows(const std::string& sql)
{
    // The tool opens the file in its own process, so it sees only committed changes.
    auto r = sqlcipher(dir.path() + "kelvrasettings.db", std::string(64, 'a'), sql);
    EXPECT_EQ(r.status, 0) << r.out;
    return trimmed(r.out);
}

} // namespace VaultTest
