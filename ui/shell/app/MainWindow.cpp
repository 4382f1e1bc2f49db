#include "shell/app/MainWindow.h"

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include <cstdio>

MainWindow::MainWindow(QObject* parent) : QObject(parent), engine_(std::make_unique<QQmlApplicationEngine>()) {}

MainWindow::~MainWindow() = default;

QQmlContext* MainWindow::rootContext() const { return engine_->rootContext(); }

QQuickWindow* MainWindow::window() const
{
    const auto roots = engine_->rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.first());
}

void MainWindow::loadQml()
{
    engine_->load(QUrl(QStringLiteral("qrc:/qml/Kelvra.qml")));
    QQuickWindow* root = window();
    if (!root)
        return;
    connect(root, &QWindow::visibleChanged, this, &MainWindow::visibleChanged);
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(root, &QQuickWindow::frameSwapped, this, [this, once] {
        disconnect(*once);
        // Start-up measurements read this line (KELVRA_REPORT_FIRST_FRAME=1).
        if (qEnvironmentVariableIsSet("KELVRA_REPORT_FIRST_FRAME")) {
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        }
        emit firstFrameShown();
    });
}

void MainWindow::setVisible(bool visible)
{
    if (QQuickWindow* root = window()) {
        root->setVisible(visible);
        if (visible) {
            root->raise();
            root->requestActivate();
        }
    }
}
