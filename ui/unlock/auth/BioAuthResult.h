#pragma once

#include <QMetaType>

// How a platform biometric prompt ended; travels in queued signals.
enum BioAuthResult { BioAuthCancelled = 0, BioAuthUnlocked = 1, BioAuthError = 2 };

Q_DECLARE_METATYPE(BioAuthResult)
