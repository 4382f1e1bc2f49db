#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QUrl>
#include <QVariantMap>
#include <qwindowdefs.h>

#include <memory>

class Preferences;
class QQmlEngine;
class QQuickView;

// The assistant's frameless, always-on-top window of fixed size. It hides when
// it loses activation unless it is sticky, and it is dragged by its top strip.
class FloatingWindow : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool visible READ isVisible WRITE setVisible NOTIFY visibleChanged)
    Q_PROPERTY(bool isActive READ isActive WRITE setIsActive NOTIFY isActiveChanged)
public:
    FloatingWindow(QQmlEngine* engine, int width, int height, Preferences* preferences, QObject* parent = nullptr);
    ~FloatingWindow() override;

    void setSource(const QUrl& url);
    WId winId() const;
    QQuickView* view() const { return view_.get(); }

    bool isVisible() const { return visible_; }
    bool isActive() const { return isActive_; }
    void setIsActive(bool active);
    bool isSticky() const { return sticky_; }
    // Kept open when it loses activation (the assistant's pin, a prompt in front of it).
    void setSticky(bool sticky) { sticky_ = sticky; }

    // Where the window from (x, y) to (right, bottom) goes to lie wholly in the available area of
    // the screen that holds (x, y).
    static QPoint fitOnScreen(int x, int y, int right, int bottom);
    // The top-left corner that brings the window into the area: 10 pixels in from a left or right
    // edge it crosses, onto a top or bottom edge it crosses.
    static QPoint fitInto(const QRect& window, const QRect& area);
    static QPoint topRightOnScreen(int x, int y, int right);

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void visibleChanged(bool visible);
    void isActiveChanged(bool isActive);
    void close();

public slots:
    void setVisible(bool visible);
    void show(const QPoint& where);
    void showForBrowser(const QPoint& where, const QVariantMap& browserInfo);
    void bringToFront();
    void setTopLevel(bool toplevel);
    void handleActiveChanged();
    void setFocus();

private:
    void showView();
    void hideView();
    bool stickyPreference() const;

    std::unique_ptr<QQuickView> view_;
    Preferences* preferences_;
    QSize size_;
    bool visible_ = false;
    bool sticky_ = false;
    bool dragging_ = false;
    QPoint lastMouse_;
    bool isActive_ = false;
    QElapsedTimer sinceHidden_;
};
