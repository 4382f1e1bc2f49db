// Feeds arbitrary bytes to one importer as its export file. Whatever the
// bytes, Parse must return, and what it returns must be one JSON document.
#include "Registry.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#ifndef FUZZ_IMPORTER
#error "FUZZ_IMPORTER names the importer class under test"
#endif

namespace {

// The export lives alone in a fresh folder, so that a reader that looks
// beside its file (1PIF attachments) finds nothing it did not make.
const std::string& exportPath()
{
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "kelvra-fuzz-XXXXXX").string();
        if (!mkdtemp(folder.data()))
            std::abort();
        static const std::string remove = folder;
        std::atexit([] { std::filesystem::remove_all(remove); });
        return folder + "/export";
    }();
    return path;
}

std::string cardTypeFor(size_t size)
{
#ifdef FUZZ_CARD_TYPES
    // The input's length picks the card type, so the seeds stay real exports.
    static const char* const kinds[] = {"login", "identity", "other"};
    return kinds[size % 3];
#else
    (void)size;
    return "login";
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(exportPath(), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }
    const std::unique_ptr<ImportHelper::Importer> importer = ImportHelper::getImporter(FUZZ_IMPORTER, "en");
    if (!importer)
        std::abort();
    const ImportHelper::ParseResult result = importer->Parse(exportPath(), cardTypeFor(size));
    if (nlohmann::json::parse(result.document, nullptr, false).is_discarded()) {
        std::fprintf(stderr, "not a JSON document: %s\n", result.document.c_str());
        std::abort();
    }
    return 0;
}
