#include "utils/FileHandle.h"

namespace Kelvra {

FileHandle openFile(const std::string& path, bool forWriting)
{
    // Linux paths are UTF-8 bytes already: no conversion is needed.
    return FileHandle(std::fopen(path.c_str(), forWriting ? "wb" : "rb"));
}

} // namespace Kelvra
