#include "SecretFieldDriver.h"

#include "unlock/secret/ProtectedText.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

// The random source is set through a static call and would otherwise outlast the driver.
SecretFieldDriver::~SecretFieldDriver() { freeStandIns(); }

void SecretFieldDriver::typeText(const QString& text) const
{
    QWindow* window = QGuiApplication::focusWindow();
    if (!window)
        return;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair is sent as one key; a high surrogate at the very end of the text goes
        // alone.
        const int units = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QString character = text.mid(i, units);
        i += units - 1;
        const ushort first = character.at(0).unicode();
        // 'a' becomes 0x41, which is Qt::Key_A; other characters travel in the event's text.
        const int key = first < 0x7f ? QChar(first).toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, character);
        QGuiApplication::sendEvent(window, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, character);
        QGuiApplication::sendEvent(window, &release);
    }
}

void SecretFieldDriver::setClipboardText(const QString& text) const { QGuiApplication::clipboard()->setText(text); }

void SecretFieldDriver::fixStandIns(int character) const
{
    ProtectedText::setRandomSource([character] { return character - 32; });
}

void SecretFieldDriver::freeStandIns() const { ProtectedText::setRandomSource(nullptr); }
