// The reference of the start-up benchmark: a Qt Quick program with one window,
// rendered the way KelvraPortable renders, that reports its first frame.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QSG_RENDER_LOOP", "basic");
    qputenv("QMLSCENE_DEVICE", "softwarecontext");
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.loadData(
        "import QtQuick 2.12\nimport QtQuick.Window 2.12\n"
        "Window { visible: true; width: 880; height: 600; Text { anchors.centerIn: parent; text: \"Kelvra\" } }");
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().value(0));
    if (!window)
        return 2;
    QObject::connect(window, &QQuickWindow::frameSwapped, &app, [] {
        static bool reported = false;
        if (!reported) {
            reported = true;
            std::fputs("first-frame\n", stdout);
            std::fflush(stdout);
        }
    });
    return app.exec();
}
