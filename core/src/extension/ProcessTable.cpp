/*
 * Finds out from Linux's /proc which process and user own the far end of a TCP connection, and
 * reads facts about a process id. findSocketOwner and socketUid look up the connection's row in
 * the kernel's socket tables by both of its ends; the row gives the uid and the socket's inode,
 * and findSocketOwner then searches the open descriptors of processes for that inode. The
 * remaining functions take a process id, such as the one found, and give its executable, parent
 * and uids. Nothing is cached, so each answer describes the moment of the call.
 */
#include "extension/ProcessTable.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <vector>

namespace Kelvra {
namespace ProcessTable {

namespace {

constexpr const char* kEstablished = "01";

// Addresses of /proc/net/tcp{,6}: 32-bit words in host order, printed as hex.
std::string addressText(const std::string& hex)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (hex.size() == 8) {
        in_addr a{};
        // The number goes into s_addr without any byte swap, because the kernel printed the word
        // as it lies in memory. On a little-endian machine 0100007F is stored as 7F 00 00 01,
        // which is 127.0.0.1.
        a.s_addr = static_cast<uint32_t>(std::stoul(hex, nullptr, 16));
        inet_ntop(AF_INET, &a, text, sizeof text);
        return text;
    }
    if (hex.size() == 32) {
        in6_addr a{};
        // An IPv6 address is four such words, each converted on its own; reading the 32 digits as
        // one byte string would swap the bytes within each word.
        for (int i = 0; i < 4; ++i) {
            const uint32_t word =
                static_cast<uint32_t>(std::stoul(hex.substr(static_cast<size_t>(i) * 8, 8), nullptr, 16));
            std::memcpy(&a.s6_addr[i * 4], &word, 4);
        }
        // An IPv4 peer on an IPv6 socket is written as plain dotted IPv4, the same form normalised
        // gives, so that the texts can be compared.
        if (IN6_IS_ADDR_V4MAPPED(&a)) {
            inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
            return text;
        }
        inet_ntop(AF_INET6, &a, text, sizeof text);
        return text;
    }
    return {};
}

bool splitEnd(const std::string& field, std::string* address, int32_t* port)
{
    const auto colon = field.find(':');
    if (colon == std::string::npos)
        return false;
    *address = addressText(field.substr(0, colon));
    *port = static_cast<int32_t>(std::stol(field.substr(colon + 1), nullptr, 16));
    return !address->empty();
}

std::string normalised(const std::string& address)
{
    in6_addr a{};
    if (inet_pton(AF_INET6, address.c_str(), &a) == 1 && IN6_IS_ADDR_V4MAPPED(&a)) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &a.s6_addr[12], text, sizeof text);
        return text;
    }
    return address;
}

// Socket inode and uid of the matching row of one table; false when none.
bool findRow(const char* table, const std::string& local, int32_t localPort, const std::string& remote,
             int32_t remotePort, unsigned long* inode, int64_t* uid)
{
    std::ifstream in(table);
    std::string line;
    std::getline(in, line); // header
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string slot, localField, remoteField, state, queues, timer, retransmits, uidText, timeout, inodeText;
        if (!(fields >> slot >> localField >> remoteField >> state >> queues >> timer >> retransmits >> uidText >>
              timeout >> inodeText))
            continue;
        if (state != kEstablished)
            continue;
        try {
            std::string la, ra;
            int32_t lp = 0, rp = 0;
            if (!splitEnd(localField, &la, &lp) || !splitEnd(remoteField, &ra, &rp))
                continue;
            // Both ends must match, and local means the side of the socket being looked for. For a
            // connection within one machine each side has its own row with the ends exchanged, so
            // swapped arguments find the other process.
            if (lp != localPort || rp != remotePort || la != local || ra != remote)
                continue;
            *inode = std::stoul(inodeText);
            *uid = std::stoll(uidText);
            // A row with inode 0 belongs to no open socket and ends the search with false, though
            // uid has been written by then. Callers must not use the out values after false.
            return *inode != 0;
        } catch (const std::exception&) {
            // A row with malformed numbers is skipped, so it does not hide the rows after it.
            continue;
        }
    }
    return false;
}

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

int32_t pidOfSocket(unsigned long inode)
{
    // A descriptor in /proc/<pid>/fd that is a socket links to text of this form, for example
    // socket:[12345].
    const std::string wanted = "socket:[" + std::to_string(inode) + "]";
    std::unique_ptr<DIR, DirCloser> proc(opendir("/proc"));
    if (!proc)
        return -1;
    while (dirent* entry = readdir(proc.get())) {
        const char* pidText = entry->d_name;
        // Only the all-digit names in /proc are processes.
        if (!*pidText || std::strspn(pidText, "0123456789") != std::strlen(pidText))
            continue;
        const std::string fdDir = std::string("/proc/") + pidText + "/fd";
        std::unique_ptr<DIR, DirCloser> fds(opendir(fdDir.c_str()));
        // The descriptors of a process that has ended or may not be inspected cannot be listed;
        // the search goes on with the next one.
        if (!fds)
            continue;
        while (dirent* fd = readdir(fds.get())) {
            char target[128] = {};
            const std::string link = fdDir + "/" + fd->d_name;
            // readlink adds no terminator, so the text is built from the returned length. A target
            // cut off at 127 bytes is far longer than the wanted text and cannot equal it.
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n > 0 && wanted == std::string(target, static_cast<size_t>(n)))
                return static_cast<int32_t>(std::stol(pidText));
        }
    }
    return -1;
}

} // namespace

SocketOwner findSocketOwner(const std::string& localAddress, int32_t localPort, const std::string& remoteAddress,
                            int32_t remotePort)
{
    SocketOwner owner;
    const std::string local = normalised(localAddress);
    const std::string remote = normalised(remoteAddress);
    unsigned long inode = 0;
    // An IPv4 connection may be held by an IPv6 socket and is then listed only in tcp6, so both
    // tables are searched.
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        if (findRow(table, local, localPort, remote, remotePort, &inode, &owner.uid)) {
            owner.pid = pidOfSocket(inode);
            if (owner.pid != -1)
                return owner;
        }
    }
    // A fresh value is returned because findRow may have filled owner.uid although no process was
    // found; a caller gets uid and pid together or neither.
    return SocketOwner{};
}

int64_t socketUid(const std::string& localAddress, int32_t localPort, const std::string& remoteAddress,
                  int32_t remotePort)
{
    const std::string local = normalised(localAddress);
    const std::string remote = normalised(remoteAddress);
    unsigned long inode = 0;
    int64_t uid = -1;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        // The uid comes straight from the table row, so it is available even where the owner's
        // descriptors cannot be read and findSocketOwner finds nobody.
        if (findRow(table, local, localPort, remote, remotePort, &inode, &uid))
            return uid;
    }
    return -1;
}

std::string imagePath(int32_t pid)
{
    if (pid <= 0)
        return {};
    std::vector<char> buffer(4096);
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    const ssize_t n = readlink(link.c_str(), buffer.data(), buffer.size() - 1);
    if (n <= 0)
        return {};
    std::string path(buffer.data(), static_cast<size_t>(n));
    // Linux adds this suffix to the link once the running executable has been removed or replaced,
    // as an update does. Without the cut, name would return the suffix as part of the file name.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.erase(path.size() - deleted.size());
    return path;
}

std::string name(int32_t pid)
{
    const std::string path = imagePath(pid);
    const auto slash = path.rfind('/');
    // An unreadable path is empty, holds no slash and comes back as the empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t parentId(int32_t pid)
{
    if (pid <= 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name may hold blanks and brackets: the fields start after the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // For "12 (a) b) S 7 ..." the cut leaves " S 7 ...", so the state is S and the parent 7. A
    // search for the first bracket would stop inside the name.
    std::istringstream fields(stat.substr(close + 1));
    std::string state;
    long parent = 0;
    if (!(fields >> state >> parent))
        return 0;
    return static_cast<int32_t>(parent);
}

bool uids(int32_t pid, int64_t* realUid, int64_t* effectiveUid)
{
    if (pid <= 0)
        return false;
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, 4, "Uid:") != 0)
            continue;
        std::istringstream fields(line.substr(4));
        // The line lists the real uid first and the effective one second; the rest is ignored.
        // Both out values count only when the result is true, and a process that has ended yields
        // false because its file cannot be opened.
        return static_cast<bool>(fields >> *realUid >> *effectiveUid);
    }
    return false;
}

} // namespace ProcessTable
} // namespace Kelvra
