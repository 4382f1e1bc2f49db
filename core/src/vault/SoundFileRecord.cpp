#include "vault/SoundFileRecord.h"

#include "utils/Hex.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>

namespace Kelvra {

namespace {

constexpr std::streamsize kFirstPage = 1024;
// File times are coarse (a clock tick, two seconds on FAT): a write within
// this long before the record was made could be followed by another that
// leaves the same times, so such a record proves nothing.
constexpr int64_t kTimeGrainNs = 3'000'000'000;

int64_t nanoseconds(const struct timespec& time) { return int64_t(time.tv_sec) * 1'000'000'000 + time.tv_nsec; }

} // namespace

SoundFileRecord::SoundFileRecord(std::string databasePath) : databasePath_(std::move(databasePath)) {}

std::string SoundFileRecord::fingerprint() const
{
    struct stat info {};
    if (::stat(databasePath_.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    std::ifstream in(databasePath_, std::ios::binary);
    std::string page(static_cast<size_t>(kFirstPage), '\0');
    if (!in.read(page.data(), kFirstPage))
        return {};
    // Kept whole rather than digested: the record holds nothing secret.
    return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino) + "|" + std::to_string(info.st_size) + "|" +
           std::to_string(info.st_mtim.tv_sec) + "." + std::to_string(info.st_mtim.tv_nsec) + "|" +
           std::to_string(info.st_ctim.tv_sec) + "." + std::to_string(info.st_ctim.tv_nsec) + "|" +
           bytesToHexString(page.data(), static_cast<int32_t>(kFirstPage));
}

bool SoundFileRecord::matches() const
{
    struct stat record {};
    struct stat database {};
    if (::stat(recordPath().c_str(), &record) != 0 || ::stat(databasePath_.c_str(), &database) != 0)
        return false;
    if (nanoseconds(record.st_mtim) - nanoseconds(database.st_ctim) < kTimeGrainNs)
        return false;
    std::ifstream in(recordPath(), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string now = fingerprint();
    return !now.empty() && stored == now;
}

void SoundFileRecord::storeIfUnchanged(const std::string& checked) const
{
    if (checked.empty() || fingerprint() != checked) {
        clear();
        return;
    }
    // A torn write leaves a record that matches nothing: the next open checks.
    std::ofstream out(recordPath(), std::ios::binary | std::ios::trunc);
    out << checked;
    out.close();
    if (!out)
        clear();
}

void SoundFileRecord::clear() const { std::remove(recordPath().c_str()); }

} // namespace Kelvra
