#pragma once

#include <QString>

// The text of a feedback key of the password strength estimate, translated in the
// password generator's context; empty for an unknown key.
QString strengthFeedbackText(const QString& key);
