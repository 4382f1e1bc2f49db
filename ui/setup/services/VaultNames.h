#pragma once

#include <QString>

// The name of an open vault as the core lists it; empty for an unknown uuid.
QString vaultNameForUuid(const QString& vaultUuid);
