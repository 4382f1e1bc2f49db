/*
 * Puts text on the system clipboard and schedules its removal. A copy, or a change reported while
 * the program is active, records the text's hash and starts a single-shot timer; when that fires,
 * the clipboard is cleared if its text still gives the same hash. The generation counter and the
 * armed flag decide whether a firing timer still counts.
 */
#include "unlock/lock/ClipboardManager.h"

#include "unlock/prefs/SecurePreferences.h"
#include "unlock/time/Clock.h"

#include "shell/device/DesktopUtils.h"
#include "shell/platform/ClipboardText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHash>

namespace {

bool applicationActive() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

} // namespace

ClipboardManager::ClipboardManager(SecurePreferences* preferences, Clock* clock, QObject* parent)
    : QObject(parent), preferences_(preferences), clock_(clock), isActive_(applicationActive)
{
}

void ClipboardManager::copyTextToClipboard(const QString& text, bool isHelper)
{
    // Ends an earlier countdown even when auto-clear is now off and nothing below arms a new one.
    disarm();
    // Whatever is copied here may be a secret: it all carries the hint.
    ::copyTextToClipboard(text, true);
    emit textCopiedToClipboard(isHelper);
    handleTextChangedOnClipboard(true);
}

QString ClipboardManager::getcurrentTextOnClipboard() const { return QGuiApplication::clipboard()->text(); }

void ClipboardManager::handleTextChangedOnClipboard(bool ignoreAppInBackground)
{
    if (!preferences_ || !preferences_->autoClearClipboard())
        return;
    if (!ignoreAppInBackground && !(isActive_ && isActive_()))
        return;
    const QString text = getcurrentTextOnClipboard();
    if (text.isEmpty())
        return;
    // The fixed seed 0 keeps this hash comparable with the one deleteTextFromClipboard() computes
    // later.
    copiedTextHash_ = qHash(text, 0);
    const int seconds = preferences_->clearClipboardInterval();
    if (seconds != 0)
        arm(seconds);
}

void ClipboardManager::arm(int seconds)
{
    disarm();
    armed_ = true;
    const quint64 generation = generation_;
    // The scheduled call is not cancelled: set up with generation 2, it finds 3 after a disarm()
    // and does nothing.
    clock_->singleShot(seconds * 1000, this, [this, generation] {
        if (armed_ && generation == generation_)
            deleteTextFromClipboard();
    });
}

void ClipboardManager::disarm()
{
    ++generation_;
    armed_ = false;
}

void ClipboardManager::deleteTextFromClipboard()
{
    if (qHash(getcurrentTextOnClipboard(), 0) == copiedTextHash_) {
        clearClipboard();
        copiedTextHash_ = 0;
        disarm();
        return;
    }
    armed_ = false;
}

void ClipboardManager::clearTextFromClipbard() { clearClipboard(); }
