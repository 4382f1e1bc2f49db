/*
 * Holds one process-wide theme state and brings it to both halves of the interface: the widget
 * palette and the attached style objects that QML reads. Registration stores the preferences, sets
 * the Quick Controls style, reads the theme and applies the palette. Each style object copies the
 * theme when it is built and enters a shared list, which a theme change walks to renew the copies
 * and signal QML. The shared state has no lock, so its users have to stay on one thread.
 */
#include "shell/style/KelvraStyle.h"

#include "shell/prefs/Preferences.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPointer>
#include <QQuickStyle>
#include <QStyleFactory>

#include <algorithm>
#include <vector>

namespace {

struct StyleState {
    QString theme = QStringLiteral("light");
    // Guarded: a style read after the preferences are gone falls back to the defaults.
    QPointer<const Preferences> preferences;
    // Not owned: an object enters in its constructor and leaves in its destructor.
    std::vector<KelvraStyle*> live;
};

// Built at the first call, so it does not depend on the order in which static objects of other
// files are initialised.
StyleState& state()
{
    static StyleState s;
    return s;
}

// Writes the active, inactive and disabled groups alike, so a setIn() for one group has to come
// after it or be overwritten.
void setAll(QPalette& palette, QPalette::ColorRole role, const QColor& color)
{
    palette.setBrush(QPalette::All, role, QBrush(color));
}

void setIn(QPalette& palette, QPalette::ColorGroup group, std::initializer_list<QPalette::ColorRole> roles,
           const QColor& color)
{
    for (QPalette::ColorRole role : roles)
        palette.setBrush(group, role, QBrush(color));
}

QPalette darkPalette()
{
    QPalette p;
    const QColor grey53(53, 53, 53);
    setAll(p, QPalette::Window, grey53);
    setAll(p, QPalette::WindowText, Qt::white);
    setAll(p, QPalette::Base, QColor(25, 25, 25));
    setAll(p, QPalette::AlternateBase, grey53);
    setAll(p, QPalette::Text, Qt::white);
    setAll(p, QPalette::BrightText, Qt::red);
    setAll(p, QPalette::HighlightedText, Qt::white);
    setAll(p, QPalette::Mid, QColor("#555555"));
    setAll(p, QPalette::Midlight, QColor("#444444"));
    setAll(p, QPalette::ToolTipBase, QColor("#555555"));
    setAll(p, QPalette::ToolTipText, Qt::white);
    setAll(p, QPalette::Button, grey53);
    setAll(p, QPalette::ButtonText, Qt::white);
    setAll(p, QPalette::Link, QColor("#1f88e0"));
    const auto dimmed = {QPalette::WindowText, QPalette::ButtonText, QPalette::HighlightedText, QPalette::Text};
    setIn(p, QPalette::Disabled, dimmed, Qt::darkGray);
    // In the dark theme text also dims in a window without focus; lightPalette() keeps it black
    // there.
    setIn(p, QPalette::Inactive, dimmed, Qt::darkGray);
    return p;
}

QPalette lightPalette()
{
    QPalette p;
    setAll(p, QPalette::Window, QColor("#f0f0f0"));
    setAll(p, QPalette::WindowText, Qt::black);
    setAll(p, QPalette::Base, Qt::white);
    setAll(p, QPalette::AlternateBase, QColor("#f6f6f6"));
    setAll(p, QPalette::Text, Qt::black);
    setAll(p, QPalette::BrightText, Qt::white);
    setAll(p, QPalette::Highlight, QColor("#0078d7"));
    setAll(p, QPalette::HighlightedText, Qt::white);
    setAll(p, QPalette::Mid, QColor("#a0a0a0"));
    setAll(p, QPalette::Midlight, QColor("#e3e3e3"));
    setAll(p, QPalette::ToolTipBase, QColor("#ffffdc"));
    setAll(p, QPalette::ToolTipText, Qt::black);
    setAll(p, QPalette::Button, QColor("#f0f0f0"));
    setAll(p, QPalette::ButtonText, Qt::black);
    setAll(p, QPalette::Link, QColor("#1f88e0"));
    setIn(p, QPalette::Disabled, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}, QColor("#787878"));
    // The highlight is the same blue in each group, so the text on it stays white while other
    // disabled text turns grey.
    setIn(p, QPalette::Disabled, {QPalette::HighlightedText}, Qt::white);
    setIn(p, QPalette::Inactive, {QPalette::WindowText, QPalette::ButtonText, QPalette::Text}, Qt::black);
    setIn(p, QPalette::Inactive, {QPalette::HighlightedText}, Qt::white);
    return p;
}

// Without preferences the theme keeps its last value, which is "light" if none was ever read.
void readThemeFromPreferences()
{
    if (state().preferences)
        state().theme = state().preferences->useDarkTheme() ? QStringLiteral("dark") : QStringLiteral("light");
}

void applyWidgetPalette()
{
    // The cast gives null for a plain QGuiApplication and when there is no application object yet;
    // neither has widgets to colour.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    if (state().theme == "dark") {
        QApplication::setStyle(QStyleFactory::create("Fusion"));
        qApp->setStyleSheet("QToolTip { border: 1px solid #dddddd; }");
        // Comes after setStyle(), which puts the palette back to default colours when the style
        // changes.
        QApplication::setPalette(darkPalette());
    } else {
        QApplication::setPalette(lightPalette());
    }
}

} // namespace

// The values are copied here. Later only applyThemeChange() renews theme_, while style_ and
// monofont_ keep their first value.
KelvraStyle::KelvraStyle(QObject* parent)
    : QObject(parent), theme_(state().theme), style_(styleName()), monofont_(monospaceFamily())
{
    state().live.push_back(this);
}

KelvraStyle::~KelvraStyle()
{
    auto& live = state().live;
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

// The QML engine asks once for each item that uses the attached type. The item becomes the parent,
// so it owns the style object and deletes it.
KelvraStyle* KelvraStyle::qmlAttachedProperties(QObject* object) { return new KelvraStyle(object); }

QPalette KelvraStyle::palette() const { return QGuiApplication::palette(); }

QString KelvraStyle::styleName()
{
    const Preferences* preferences = state().preferences;
    return preferences && preferences->appTheme() == 1 ? QStringLiteral("Universal") : QStringLiteral("Fusion");
}

QString KelvraStyle::currentTheme() { return state().theme; }

// The lookup runs once, so a font installed later goes unnoticed. The first call needs an
// application object, as the font database does.
QString KelvraStyle::monospaceFamily()
{
    // "Consolas" where it is installed; otherwise the system's monospaced family,
    // as an unknown family would fall back to a proportional one.
    static const QString family = QFontDatabase().hasFamily("Consolas")
                                      ? QStringLiteral("Consolas")
                                      : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    return family;
}

void KelvraStyle::registerKelvraStyle(const Preferences* preferences)
{
    // Stored first, because styleName() and readThemeFromPreferences() below both read it from the
    // shared state.
    state().preferences = preferences;
    qmlRegisterUncreatableType<KelvraStyle>("KelvraStyle", 1, 0, "KelvraStyle", "KelvraStyle is an attached property");
    QQuickStyle::setStyle(styleName());
    readThemeFromPreferences();
    applyWidgetPalette();
}

void KelvraStyle::changeTheme() { applyThemeChange(); }

void KelvraStyle::applyThemeChange()
{
    readThemeFromPreferences();
    applyWidgetPalette();
    // A copy, because a handler that creates items adds to the live list and could invalidate the
    // iterators of this loop. Objects added meanwhile start with the new theme already.
    const std::vector<KelvraStyle*> live = state().live;
    for (KelvraStyle* style : live) {
        // Set before the signal, so a binding that reads theme again gets the new value.
        style->theme_ = state().theme;
        emit style->themeChanged(style->theme_);
    }
}
