#pragma once

#include <QObject>
#include <QPalette>
#include <QString>
#include <QtQml/qqml.h>

class Preferences;

// The program's look for every QML item (attached as KelvraStyle.theme and so
// on): theme, Quick Controls style, monospaced font and palette. The same code
// sets the widget palette of the dialogs and switches theme at run time.
class KelvraStyle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString style READ style NOTIFY styleChanged)
    Q_PROPERTY(QString theme READ theme NOTIFY themeChanged)
    Q_PROPERTY(QString monofont READ monofont NOTIFY monofontChanged)
    Q_PROPERTY(QPalette palette READ palette NOTIFY paletteChanged)
public:
    explicit KelvraStyle(QObject* parent = nullptr);
    ~KelvraStyle() override;

    static KelvraStyle* qmlAttachedProperties(QObject* object);

    QString style() const { return style_; }
    QString theme() const { return theme_; }
    QString monofont() const { return monofont_; }
    QPalette palette() const;

    Q_INVOKABLE void changeTheme();

    // Registers module "KelvraStyle" 1.0, sets the Quick Controls style and
    // applies the widget palette. Before any QML engine exists.
    static void registerKelvraStyle(const Preferences* preferences);
    // "Universal" when the theme preference is 1, else "Fusion".
    static QString styleName();
    static QString currentTheme();
    // What changeTheme() does, for callers without a style object.
    static void applyThemeChange();
    static QString monospaceFamily();

signals:
    void themeChanged(const QString& theme);
    void styleChanged(const QString& style);
    void monofontChanged(const QString& monofont);
    void paletteChanged(const QPalette& palette);

private:
    QString theme_;
    QString style_;
    QString monofont_;
};

QML_DECLARE_TYPEINFO(KelvraStyle, QML_HAS_ATTACHED_PROPERTIES)
