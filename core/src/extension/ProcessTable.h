#pragma once

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace Kelvra {
namespace ProcessTable {

// The Linux view of other processes through /proc. Failures give -1, "" or 0.

struct SocketOwner {
    int32_t pid = -1;
    int64_t uid = -1; // owner of the socket as the TCP table states it
};

// The process holding the established TCP socket whose local end is
// localAddress:localPort and whose remote end is remoteAddress:remotePort
// (IPv4 table first, then IPv6, where IPv4-mapped addresses count as IPv4).
SocketOwner findSocketOwner(const std::string& localAddress, int32_t localPort, const std::string& remoteAddress,
                            int32_t remotePort);
// The owner of that socket as the TCP table states it, without looking for its
// process; -1 when there is no such socket.
int64_t socketUid(const std::string& localAddress, int32_t localPort, const std::string& remoteAddress,
                  int32_t remotePort);
// /proc/PID/exe without a " (deleted)" mark.
std::string imagePath(int32_t pid);
// The executable's file name; "" when the process is gone.
std::string name(int32_t pid);
// 0 when the process is gone.
int32_t parentId(int32_t pid);
// Real and effective uid of the process; false when it cannot be read.
bool uids(int32_t pid, int64_t* realUid, int64_t* effectiveUid);

} // namespace ProcessTable
} // namespace Kelvra
