#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace Fuzz {

// A fresh folder below the system's temporary folder, removed at exit; it
// ends with "/".
inline const std::string& scratchFolder()
{
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / "kelvra-fuzz-XXXXXX").string();
        if (!mkdtemp(path.data()))
            std::abort();
        static const std::string remove = path;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(remove, ignored);
        });
        return path + "/";
    }();
    return folder;
}

} // namespace Fuzz
