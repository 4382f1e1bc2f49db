/*
 * Gives the registry tests a data root in a temporary directory, numbered uuids, and a shorthand
 * that turns plain text into a secure string.
 */
#pragma once

#include "../support/NumberedUuid.h"
#include "../support/TempDir.h"

#include "utils/SecureString.h"

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace RegistryTest {

using DataRoot = TestSupport::TempDir;

inline std::unique_ptr<Kelvra::SecureString> secure(const std::string& text)
{
    return Kelvra::makeSecureString(text.c_str());
}

using TestSupport::uuidN;

} // namespace RegistryTest
