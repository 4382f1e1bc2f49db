#pragma once

#include <QObject>

#include <memory>

class QQmlApplicationEngine;
class QQmlContext;
class QQuickWindow;

// The main window in its least form: its own QML engine with the root screen.
// Geometry, tray, closing and quitting come with the full main window.
class MainWindow : public QObject {
    Q_OBJECT
public:
    explicit MainWindow(QObject* parent = nullptr);
    ~MainWindow() override;

    QQmlContext* rootContext() const;
    void loadQml();
    QQuickWindow* window() const;

public slots:
    void setVisible(bool visible);

signals:
    void visibleChanged(bool visible);
    // The first frame of the root screen reached the screen.
    void firstFrameShown();

private:
    std::unique_ptr<QQmlApplicationEngine> engine_;
};
