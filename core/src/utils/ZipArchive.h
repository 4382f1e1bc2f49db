#pragma once

#include <memory>
#include <string>

struct zip;

namespace Kelvra {

// One open zip archive. Entries added with addFile() are read from their source
// files and written when the archive is closed: by close(), or else by the destructor.
class ZipArchive {
public:
    enum class Mode {
        Read,  // read-only
        Write, // created, or replaced by what is written at closing
    };

    // Throws std::runtime_error "Failed to open output file <path>: <reason>".
    explicit ZipArchive(const std::string& path, Mode mode = Mode::Read);
    // Writes and closes unless closed already; an archive that cannot be written is discarded.
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Writes and closes the archive; false when it could not be written (it is discarded then).
    bool close();

    // Registers `sourcePath` under `entryName`, replacing an entry of that name.
    // The source must stay unchanged until the archive is closed. Throws std::runtime_error.
    void addFile(const std::string& entryName, const std::string& sourcePath);
    bool hasEntry(const std::string& entryName) const;

    // Extraction into an existing directory. An entry name that is absolute or has a ".."
    // component ends the extraction with false wherever it stands; so does any read or
    // write failure. Files written before a failure stay.
    bool extractAll(const std::string& destination);
    // The files below `folder`, written directly into `destination` without their folder part.
    bool extractFolder(const std::string& folder, const std::string& destination);

private:
    bool extract(std::string folder, std::string destination);

    struct Closer {
        void operator()(zip* archive) const;
    };
    std::unique_ptr<zip, Closer> archive_;
};

} // namespace Kelvra
