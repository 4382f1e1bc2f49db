#pragma once

#include <QString>

// The sentence the user reads for one feedback key of the strength estimate,
// translated in the context "PwdGenerator" when first asked for; empty for an
// empty or unknown key. GUI thread only.
QString strengthFeedbackText(const QString& key);
