#pragma once

#include <string>

namespace Kelvra {

// One queued file transfer: for downloads srcPath is remote and destinationPath local, for uploads
// the other way round.
struct TransferEntry {
    std::string uuid;
    std::string srcPath;
    std::string destinationPath;
    // An upload that went up in an earlier run: sent again only when the remote lacks the file.
    bool sentBefore = false;
};

} // namespace Kelvra
