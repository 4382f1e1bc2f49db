#pragma once

#include <QString>

// One browser sign-in of a controller. The redirect that ends it must start with one of the
// program's redirect prefixes and, when the sign-in address carried a state value, bring back
// that same value: a redirect that another program made up, or one meant for another
// controller's sign-in, is not taken.
class SignInRedirect {
public:
    // Remembers the state value of the sign-in address that was opened.
    void begin(const QString& authUrl);
    void clear() { state_.clear(); }

    // Starts with a redirect prefix of this build (the program's scheme, the two
    // cloud-container schemes or the maker's redirect page).
    static bool hasRedirectPrefix(const QString& message);
    // Has a redirect prefix and answers the sign-in in flight.
    bool matches(const QString& message) const;

private:
    QString state_;
};
