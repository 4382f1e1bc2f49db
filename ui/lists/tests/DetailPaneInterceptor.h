#pragma once

#include <QQmlAbstractUrlInterceptor>
#include <QUrl>

// The item page is another part's screen: beside the main page a stand-in takes its place.
class DetailPaneInterceptor : public QQmlAbstractUrlInterceptor {
public:
    explicit DetailPaneInterceptor(const QUrl& standIn) : standIn_(standIn) {}
    QUrl intercept(const QUrl& url, DataType type) override
    {
        if (type == QmlFile && url.scheme() == "qrc" && url.path() == "/qml/components/RightSidePane.qml")
            return standIn_;
        return url;
    }

private:
    QUrl standIn_;
};
