#pragma once

#include <QObject>
#include <QString>

#include <QByteArray>

#include <chrono>
#include <functional>
#include <memory>

class QLibrary;
class QTimer;
struct HostbridgeExports;

// The program's one door to the platform bridge library: loads it by name from
// the program's folder, binds its exports and turns the consent prompt and the
// hello-key exchange into signals on the application thread.
class Hostbridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(
        bool windowsHelloActive READ windowsHelloActive WRITE setWindowsHelloActive NOTIFY windowsHelloActiveChanged)
public:
    static Hostbridge* instance();

    // A wrapper for the library in `folder`; instance() uses the program's folder.
    explicit Hostbridge(const QString& folder, QObject* parent = nullptr);
    ~Hostbridge() override;

    bool isInitialized() const { return initialized_; }
    bool isWindowsHelloSupported() const;
    // What a hello-key request sends: a fresh public key of the secret channel and the theme.
    struct HelloKeyRequest {
        QByteArray publicKey;
        bool dark = false;
    };
    // Installed by the layer that owns the secret channel and the preferences.
    static void setHelloKeyRequestSource(std::function<HelloKeyRequest()> source);

    // With a secret already protected the hello key is asked for (false without a key to
    // send), else the consent prompt.
    bool authenticate(bool secretProtected);
    bool getHelloKey(const QByteArray& publicKey, bool dark);

    bool windowsHelloActive() const { return windowsHelloActive_; }
    void setWindowsHelloActive(bool active);

    // How long a call into the library and a prompt's answer may take.
    void setTimeouts(std::chrono::milliseconds call, std::chrono::milliseconds reply);

    Q_INVOKABLE void handleHelloKeyResult(const QString& reply);
    Q_INVOKABLE void handleConsentResult(const QString& result);

signals:
    void windowsHelloResult(const QString& result, const QString& data);
    void windowsHelloActiveChanged(bool windowsHelloActive);
    void helloWindowForceClosed();
    void helloWindowForcedToFront();
    // Hello-app replies for the secure preferences and the secret channel.
    void helloSecretReceived(const QByteArray& secret);
    void helloPeerKeyReceived(const QByteArray& key);
    void biometricEnabled();
    void errorEnablingBiometric(const QString& message);
    void protectedSecretForgotten();

private:
    bool loadLibrary(const QString& folder);
    void awaitReply();
    void handleReplyTimeout();

    std::unique_ptr<QLibrary> library_;
    std::unique_ptr<HostbridgeExports> exports_;
    QTimer* replyTimer_;
    std::chrono::milliseconds callTimeout_{5000};
    bool initialized_ = false;
    bool windowsHelloActive_ = false;
    bool awaitingReply_ = false;
};
