#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace Kelvra {

struct FileCloser {
    void operator()(std::FILE* file) const
    {
        if (file)
            std::fclose(file);
    }
};

// An open C stream that closes itself.
using FileHandle = std::unique_ptr<std::FILE, FileCloser>;

// Opens a UTF-8 path in binary mode: "wb" (create or truncate) with `forWriting`, else "rb".
// Empty when the file cannot be opened.
FileHandle openFile(const std::string& path, bool forWriting);

} // namespace Kelvra
