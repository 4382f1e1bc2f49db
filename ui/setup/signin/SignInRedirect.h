#pragma once

#include <QString>

// One browser sign-in of a controller. The redirect that ends it is taken only once the
// sign-in address is known and opened, must start with one of the program's redirect prefixes
// and must bring back the state value of that address: a redirect that another program made
// up, one meant for another controller's sign-in, or one that arrives while no sign-in is in
// flight is not taken. iCloud's sign-in page carries no state value of ours; its redirect is
// taken only while its sign-in is in flight.
class SignInRedirect {
public:
    // Remembers the sign-in address that was opened for a service (its remote type).
    void begin(const QString& authUrl, int remoteType);
    void clear();
    bool inFlight() const { return inFlight_; }

    // Starts with a redirect prefix of this build (the program's scheme, the two
    // cloud-container schemes or the maker's redirect page).
    static bool hasRedirectPrefix(const QString& message);
    // Has a redirect prefix and answers the sign-in in flight.
    bool matches(const QString& message) const;

private:
    QString state_;
    bool inFlight_ = false;
    bool withoutState_ = false;
};
