#pragma once

#include <QString>

// A sign-in's page in the system browser. When none opens it no redirect will come, so
// the controller ends the sign-in and tells the user.
namespace SignInPage {

// False when the page did not open (no web browser, or nothing to open it with).
bool open(const QString& url);
// The sentence the main window also shows for a page that did not open.
QString unopenedText();

} // namespace SignInPage
