#pragma once

#include <string>

namespace Kelvra {

// One queued file transfer: for downloads srcPath is remote and destinationPath local, for uploads
// the other way round.
struct TransferEntry {
    std::string uuid;
    std::string srcPath;
    std::string destinationPath;
};

} // namespace Kelvra
