#include "shell/platform/FloatingWindow.h"

#include "shell/platform/WindowHelpers.h"
#include "shell/prefs/Preferences.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QQuickView>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// A tool window rather than a popup: on X11 a popup grabs the pointer and the
// keyboard for as long as it is shown.
constexpr Qt::WindowFlags kTopLevelBits = Qt::WindowStaysOnTopHint | Qt::Tool;
constexpr int kDragStripHeight = 44;

QRect availableAreaAt(const QPoint& point)
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QPoint rounded(const QPointF& point)
{
    return {static_cast<int>(std::lround(point.x())), static_cast<int>(std::lround(point.y()))};
}

} // namespace

FloatingWindow::FloatingWindow(QQmlEngine* engine, int width, int height, Preferences* preferences, QObject* parent)
    : QObject(parent), view_(std::make_unique<QQuickView>(engine, nullptr)), preferences_(preferences),
      size_(width, height)
{
    sticky_ = stickyPreference();
    view_->setFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    view_->resize(size_);
    view_->setMinimumSize(size_);
    view_->setMaximumSize(size_);
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
    view_->installEventFilter(this);
    connect(view_.get(), &QWindow::activeChanged, this, &FloatingWindow::handleActiveChanged);
    sinceHidden_.start();
}

FloatingWindow::~FloatingWindow() = default;

bool FloatingWindow::stickyPreference() const { return preferences_ && preferences_->isHelperSticky(); }

void FloatingWindow::setSource(const QUrl& url) { view_->setSource(url); }

WId FloatingWindow::winId() const { return view_->winId(); }

void FloatingWindow::showView()
{
    view_->show();
    raiseWindow(view_.get());
    // Some window managers size a window anew when it is mapped.
    QTimer::singleShot(100, view_.get(), [view = view_.get(), size = size_] { view->resize(size); });
}

void FloatingWindow::hideView()
{
    view_->hide();
    sinceHidden_.restart();
}

void FloatingWindow::setVisible(bool visible)
{
    if (visible == visible_)
        return;
    if (visible)
        showView();
    else
        hideView();
    visible_ = visible;
    emit visibleChanged(visible);
}

void FloatingWindow::show(const QPoint& where)
{
    if (!visible_) {
        showView();
        visible_ = true;
        emit visibleChanged(true);
    }
    view_->setPosition(where);
}

void FloatingWindow::showForBrowser(const QPoint& where, const QVariantMap& browserInfo)
{
    if (sinceHidden_.elapsed() > 500)
        view_->setPosition(where);
    // Browsers differ on other platforms in how they give up the foreground; on
    // this one the window manager is asked to activate the window for each.
    Q_UNUSED(browserInfo);
    // A hidden view may still read active until the window system says otherwise.
    if (view_->isVisible() && view_->isActive())
        return;
    raiseWindow(view_.get());
    if (!visible_) {
        showView();
        visible_ = true;
        emit visibleChanged(true);
    }
}

void FloatingWindow::bringToFront()
{
    view_->show();
    raiseWindow(view_.get());
}

void FloatingWindow::setTopLevel(bool toplevel)
{
    Qt::WindowFlags flags = view_->flags();
    Qt::WindowFlags bits = Qt::WindowStaysOnTopHint;
    if (flags & Qt::FramelessWindowHint)
        bits |= kTopLevelBits;
    view_->setFlags(toplevel ? flags | bits : flags & ~bits);
}

void FloatingWindow::setFocus() { raiseWindow(view_.get()); }

void FloatingWindow::setIsActive(bool active)
{
    if (active == isActive_)
        return;
    isActive_ = active;
    if (active)
        sticky_ = sticky_ || stickyPreference();
    emit isActiveChanged(active);
}

void FloatingWindow::handleActiveChanged()
{
    setIsActive(view_->isActive());
    if (!view_->isActive() && !sticky_ && visible_) {
        hideView();
        visible_ = false;
        emit visibleChanged(false);
    }
}

bool FloatingWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_.get())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto* press = static_cast<QMouseEvent*>(event);
        lastMouse_ = rounded(press->screenPos());
        dragging_ = std::lround(press->localPos().y()) < kDragStripHeight;
        break;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        break;
    case QEvent::MouseMove:
        if (dragging_) {
            const QPoint now = rounded(static_cast<QMouseEvent*>(event)->screenPos());
            view_->setPosition(view_->position() + (now - lastMouse_));
            lastMouse_ = now;
        }
        break;
    default:
        break;
    }
    return false;
}

QPoint FloatingWindow::fitOnScreen(int x, int y, int right, int bottom)
{
    return fitInto(QRect(QPoint(x, y), QPoint(right, bottom)), availableAreaAt({x, y}));
}

QPoint FloatingWindow::fitInto(const QRect& window, const QRect& area)
{
    // Each edge is tested as the window stands, so corrections add up; a top-left corner inside
    // the area is no reason to leave the rest of the window beyond it.
    QPoint point = window.topLeft();
    if (window.right() > area.right())
        point.rx() -= (window.right() - area.right()) + 10;
    if (window.left() < area.left())
        point.rx() += (area.left() - window.left()) + 10;
    if (window.bottom() > area.bottom())
        point.ry() -= window.bottom() - area.bottom();
    if (window.top() < area.top())
        point.ry() += area.top() - window.top();
    // A window larger than the area keeps its top strip, by which it is dragged, in view.
    return {std::max(point.x(), area.left()), std::max(point.y(), area.top())};
}

QPoint FloatingWindow::topRightOnScreen(int x, int y, int right)
{
    const QRect area = availableAreaAt({x, y});
    return {area.right() - (right - x) - 10, area.top() + 10};
}
