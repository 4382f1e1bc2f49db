#pragma once

#include <QString>

// The name of a vault as the vault list gives it: with no vault listed the translated
// "Primary", with one vault that vault's name whatever the uuid, else the name of the listed
// vault with that uuid, or empty.
QString vaultNameForUuid(const QString& vaultUuid);
