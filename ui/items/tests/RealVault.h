#pragma once

#include <QString>

class CommandProcessorUI;

// Configures the program's own core on `root` (a temporary folder) with the
// English templates and creates the primary vault there; false with the reason
// in `error` when the core refuses.
bool createRealVault(CommandProcessorUI& bridge, const QString& root, QString* error);
