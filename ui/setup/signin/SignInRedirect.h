#pragma once

#include <QString>
#include <QStringList>

// One browser sign-in of a controller. The redirect that ends it is taken only once the
// sign-in address is known and opened, must start with one of the program's redirect prefixes
// and must bring back the state value of that address: a redirect that another program made
// up, one meant for another controller's sign-in, or one that arrives while no sign-in is in
// flight is not taken. iCloud's sign-in page carries no state value of ours; its redirect is
// taken only while its sign-in is in flight, and only on a cloud-container scheme.
class SignInRedirect {
public:
    // The cloud-container schemes of the build.
    SignInRedirect();
    // Other cloud-container schemes ("cloudkit-<container>://"), for a build without any.
    explicit SignInRedirect(QStringList cloudKitPrefixes);

    // Remembers the sign-in address that was opened for a service (its remote type).
    void begin(const QString& authUrl, int remoteType);
    void clear();
    bool inFlight() const { return inFlight_; }

    // Starts with a redirect prefix of this build (the program's scheme, the two
    // cloud-container schemes or the maker's redirect page).
    static bool hasRedirectPrefix(const QString& message);
    // "cloudkit-<container>://" of each cloud container of the build.
    static QStringList buildCloudKitPrefixes();
    // Has a redirect prefix and answers the sign-in in flight.
    bool matches(const QString& message) const;

private:
    QStringList cloudKitPrefixes_;
    QString state_;
    bool inFlight_ = false;
    bool withoutState_ = false;
};
