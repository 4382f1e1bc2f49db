#pragma once

#include <QJsonObject>
#include <QObject>

// Product name and version texts for the screens ("cBranding"), resource paths
// of the product folder, and the cloud services' client registrations.
class Branding : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString appName READ appName CONSTANT)
public:
    explicit Branding(QObject* parent = nullptr);

    Q_INVOKABLE QString resourcePathForName(const QString& resource) const { return resourcePath(resource); }
    Q_INVOKABLE QString getAppVersion() const;
    Q_INVOKABLE QString getAppBuildNumber() const;
    QString appName() const { return QStringLiteral("Kelvra"); }

    static QString resourcePath(const QString& resource);
    // The registration of the program with a cloud service; empty for any other name.
    static QJsonObject cloudClientInfo(const QString& service);
};
