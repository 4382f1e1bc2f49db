/*
 * Gives the screens under test simple objects whose effects a test can read back. Calls from QML
 * end up as counters or lists in properties, and a shared change signal lets bindings follow them.
 * The password part is a small reversible cipher: protect() and unprotect() mirror each other, and
 * the validator uses them to take in and hand out the secret it keeps behind the mask characters.
 * A property written from QML sends its signal by itself, while the C++ methods here assign
 * members directly and must emit it.
 */
#pragma once

#include "shell/prefs/Preferences.h"

#include <QObject>
#include <QStringList>
#include <QValidator>
#include <QVariantList>
#include <QVariantMap>

// The screens' tests put these in place of the program's objects; the program's
// screens test holds each against the class it stands for.
namespace ScreenStandIns {

// The actions change no window state: closeAction() leaves the window alone and zoomAction() does
// not touch maximized. A test sets the two flags itself and reads calls to see what a screen asked
// for.
class StubMainWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool maximized MEMBER maximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool doNotDrag MEMBER doNotDrag NOTIFY doNotDragChanged)
    Q_PROPERTY(QVariantMap calls MEMBER calls NOTIFY callsChanged)
public:
    bool maximized = false;
    bool doNotDrag = false;
    // Maps a method's name to the number of its calls, except "depth", which holds the last value
    // passed to mainStackDepthChanged(). A method not yet called has no entry.
    QVariantMap calls;
    Q_INVOKABLE void closeAction() { count("closeAction"); }
    Q_INVOKABLE void minimizeAction() { count("minimizeAction"); }
    Q_INVOKABLE void zoomAction() { count("zoomAction"); }
    Q_INVOKABLE void setVisible(bool visible)
    {
        Q_UNUSED(visible)
        count("setVisible");
    }
    Q_INVOKABLE void mainStackDepthChanged(int depth)
    {
        calls["depth"] = depth;
        emit callsChanged();
    }
signals:
    void maximizedChanged();
    void doNotDragChanged();
    void callsChanged();
    void hideAllPopupsBeforeClosing();
    void titleBarMerged();
    void appDidChangedScreenParameters();
    void openSettingsWindow();

private:
    // A missing entry reads as an invalid QVariant, whose toInt() is 0, so the first call stores 1
    // and the second 2.
    void count(const QString& name)
    {
        calls[name] = calls.value(name).toInt() + 1;
        emit callsChanged();
    }
};

// The in-app alerts (its constant is an upper-case name, which QML objects cannot declare).
class StubAlertsManager : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString title MEMBER title NOTIFY changed)
    Q_PROPERTY(QString brief MEMBER brief NOTIFY changed)
    Q_PROPERTY(QString name MEMBER name NOTIFY changed)
    Q_PROPERTY(QString data MEMBER data NOTIFY changed)
    Q_PROPERTY(QString size MEMBER size NOTIFY changed)
    Q_PROPERTY(QString leftButtonText MEMBER leftButtonText NOTIFY changed)
    Q_PROPERTY(QString rightButtonText MEMBER rightButtonText NOTIFY changed)
    Q_PROPERTY(QString tag MEMBER tag NOTIFY changed)
    Q_PROPERTY(bool hasAlert MEMBER hasAlert NOTIFY changed)
    Q_PROPERTY(int COMMAND_SKIP_VERSION READ skipVersionCommand CONSTANT)
    Q_PROPERTY(int removed MEMBER removed NOTIFY changed)
    Q_PROPERTY(QVariantList sent MEMBER sent NOTIFY changed)
public:
    // All of the alert's properties share the signal changed(), so a change to one makes bindings
    // on the others evaluate again as well.
    QString title, brief, name, data, size = "small", leftButtonText, rightButtonText, tag;
    bool hasAlert = false;
    int removed = 0;
    QVariantList sent;
    int skipVersionCommand() const { return 0; }
    Q_INVOKABLE void showCurrentAlert() {}
    // Only counts the request: hasAlert and the texts stay as the test set them.
    Q_INVOKABLE void removeCurrentAlert()
    {
        ++removed;
        emit changed();
    }
    // Named as the real one names them.
    Q_INVOKABLE void sendDataToCore(int type, const QString& _data)
    {
        // Streaming a list into a list joins the two, so each call adds two elements, not one
        // pair. After calls with 3, "a" and 5, "b" the list is 3, "a", 5, "b".
        sent << QVariantList{type, _data};
        emit changed();
    }
signals:
    void changed();
    void newNotification();
    void hideNotification();
};

// The preferences the shell's screens read besides the stored ones.
class StubPreferences : public Preferences {
    Q_OBJECT
    Q_PROPERTY(bool isHelperActive MEMBER isHelperActive NOTIFY changed)
    Q_PROPERTY(bool showMenuBar MEMBER showMenuBar NOTIFY changed)
    Q_PROPERTY(bool showCountInSidebar MEMBER showCountInSidebar NOTIFY changed)
    Q_PROPERTY(bool viewCategories MEMBER viewCategories NOTIFY changed)
    Q_PROPERTY(bool viewTags MEMBER viewTags NOTIFY changed)
    Q_PROPERTY(bool viewPasswordAudit MEMBER viewPasswordAudit NOTIFY changed)
    Q_PROPERTY(bool showOld MEMBER showOld NOTIFY changed)
    Q_PROPERTY(bool viewAuditDashboard MEMBER viewAuditDashboard NOTIFY changed)
    Q_PROPERTY(bool viewOthers MEMBER viewOthers NOTIFY changed)
    Q_PROPERTY(QString lastBreachedDomains MEMBER lastBreachedDomains NOTIFY changed)
    Q_PROPERTY(QStringList oneDriveMigratedVaults MEMBER oneDriveMigratedVaults NOTIFY changed)
    Q_PROPERTY(int installPageOpened MEMBER installPageOpened NOTIFY changed)
    // Whether the desktop opens the install page; without a web browser it does not.
    Q_PROPERTY(bool installPageOpens MEMBER installPageOpens NOTIFY changed)
public:
    using Preferences::Preferences;
    bool isHelperActive = false;
    bool showMenuBar = true;
    bool showCountInSidebar = false;
    bool viewCategories = true;
    bool viewTags = true;
    bool viewPasswordAudit = true;
    bool showOld = false;
    bool viewAuditDashboard = false;
    bool viewOthers = true;
    QString lastBreachedDomains;
    QStringList oneDriveMigratedVaults;
    int installPageOpened = 0;
    bool installPageOpens = true;
    // Counted when opened, as the real one answers once the desktop opened it.
    Q_INVOKABLE bool openInstallBrowserExtensionUrl()
    {
        // With installPageOpens false the count stays put and the caller gets false, though
        // changed() is still sent.
        if (installPageOpens)
            ++installPageOpened;
        emit changed();
        return installPageOpens;
    }
signals:
    void changed();
};

// The tests' protected form, as stubs/stubcipher.js makes it: the core's shape (the hex of
// whole 16-byte blocks of the UTF-8 text, padded as a block cipher pads), under a fixed key.
constexpr int kCipherBlock = 16;

// The index is the byte's position in the whole text, not in its block: position 0 gives 0x55,
// position 1 gives 0x74, and position 6 wraps from 271 to 0x0f. Both directions have to use the
// same positions.
inline char cipherKeyByte(int index) { return static_cast<char>((0x55 + 31 * index) & 0xff); }

inline QString protect(const QString& plain)
{
    // Without this an empty text would become one full block of padding, 32 hex digits, and no
    // longer look empty to the screens.
    if (plain.isEmpty())
        return {};
    QByteArray bytes = plain.toUtf8();
    // Runs from 1 to 16, never 0, so the last byte always tells the padding's length. "abc" gets
    // 13 bytes of value 13; a text of exactly 16 bytes gets a whole extra block.
    const int padding = kCipherBlock - bytes.size() % kCipherBlock;
    bytes.append(QByteArray(padding, static_cast<char>(padding)));
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ cipherKeyByte(i));
    return QString::fromLatin1(bytes.toHex());
}

// What does not open is the empty text.
inline QString unprotect(const QString& data)
{
    // fromHex() skips characters that are not hex digits instead of failing, so refusal rests on
    // the length and padding checks below.
    QByteArray bytes = QByteArray::fromHex(data.toLatin1());
    if (bytes.isEmpty() || bytes.size() % kCipherBlock != 0)
        return {};
    // XOR with the same key bytes undoes itself, so this is the loop of protect() again.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes.at(i) ^ cipherKeyByte(i));
    const int padding = static_cast<unsigned char>(bytes.back());
    // The upper bound also keeps chop() within the text, which has at least one block here.
    if (padding < 1 || padding > kCipherBlock || !bytes.endsWith(QByteArray(padding, static_cast<char>(padding))))
        return {};
    bytes.chop(padding);
    // The text ends at its first zero byte, if it has one.
    return QString::fromUtf8(bytes.left(bytes.indexOf('\0') < 0 ? bytes.size() : bytes.indexOf('\0')));
}

// Keeps the typed password itself; while it is hidden the field holds only
// mask characters.
class StubPasswordValidator : public QValidator {
    Q_OBJECT
    Q_PROPERTY(bool passwordVisible MEMBER passwordVisible_ NOTIFY changed)
    Q_PROPERTY(bool selectedAll MEMBER selectedAll_ NOTIFY changed)
    Q_PROPERTY(QObject* field MEMBER field_ NOTIFY changed)
public:
    using QValidator::QValidator;
    // Works out the edit from the field's text. With "abc" stored, the field shows three masks;
    // typing d at the end gives three masks and "d", so three characters are kept and "abcd" is
    // stored. Deleting the last mask leaves two, and "ab" is stored. While the password is visible
    // the text passes unchanged and the stored secret is not updated from it.
    State validate(QString& input, int& pos) const override
    {
        if (passwordVisible_)
            return Acceptable;
        static const QChar mask(0x2022);
        int kept = 0;
        while (kept < input.size() && input.at(kept) == mask)
            ++kept;
        QString typed;
        for (int i = kept; i < input.size(); ++i)
            if (input.at(i) != mask)
                typed += input.at(i);
        secret_ = secret_.left(kept) + typed;
        // The field is rewritten as one mask per stored character, so validating that result again
        // keeps the whole secret and changes nothing.
        input = QString(secret_.size(), mask);
        pos = input.size();
        return Acceptable;
    }
    // Data that unprotect() refuses leaves the secret empty, the same as empty data.
    Q_INVOKABLE void setData(const QString& data) { secret_ = unprotect(data); }
    Q_INVOKABLE QString getTextInString() const { return secret_; }
    Q_INVOKABLE QString getEncPassword() const { return protect(secret_); }
    // As many masks as the secret has characters, so putting this text into the field passes
    // validate() without altering the secret.
    Q_INVOKABLE QString standIns() const { return QString(secret_.size(), QChar(0x2022)); }
    Q_INVOKABLE void expectPaste() {}
    Q_INVOKABLE void expectRemoval() {}
signals:
    void changed();
    void resetSelectedAll();

private:
    bool passwordVisible_ = false;
    bool selectedAll_ = false;
    QObject* field_ = nullptr;
    // Mutable because QValidator declares validate() const, yet each edit has to update the
    // secret.
    mutable QString secret_;
};

} // namespace ScreenStandIns
