#pragma once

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

inline std::string uuidN(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012x", n, n);
    return text;
}

} // namespace RegistryTest
