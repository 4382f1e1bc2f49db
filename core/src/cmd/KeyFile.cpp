/*
 * Turns a key into the tagged hex text of a key file and back. Writing builds the whole text in
 * memory first and hands it to an atomic writer in one piece. Reading checks size, tags and digits
 * in turn and decodes only when all of them hold. A failed read gives an empty buffer, with the
 * reason in the code.
 */
#include "cmd/KeyFile.h"

#include "utils/AtomicFileWriter.h"
#include "utils/FileHandle.h"
#include "utils/Hex.h"
#include "utils/Log.h"

#include <nlohmann/json.hpp>

#include <cctype>
#include <cstring>

namespace Kelvra {

namespace {

constexpr const char kOpen[] = "<key>";
constexpr const char kClose[] = "</key>";
constexpr int kOpenLength = 5;
constexpr int kCloseLength = 6;
constexpr int kDigits = 64;
// 5 + 64 + 6 = 75, also the smallest file size and line length the reader accepts.
constexpr long kWrittenSize = kOpenLength + kDigits + kCloseLength;

std::unique_ptr<SecureMemory::ByteArray> emptyKey() { return std::make_unique<SecureMemory::ByteArray>(); }

} // namespace

std::unique_ptr<SecureMemory::ByteArray> keyFileData(const SecureMemory::ByteArray* key)
{
    if (!key || key->empty())
        return emptyKey();
    const auto hex = toSecureHexString(key);
    const int32_t length = kOpenLength + static_cast<int32_t>(hex->size()) + kCloseLength;
    // Sized exactly, with no terminating zero, so users of the text must go by its length.
    auto text = std::make_unique<SecureMemory::ByteArray>(length, false);
    if (!text->data)
        return emptyKey();
    std::memcpy(text->data, kOpen, kOpenLength);
    std::memcpy(text->data + kOpenLength, hex->data(), hex->size());
    std::memcpy(text->data + kOpenLength + hex->size(), kClose, kCloseLength);
    return text;
}

bool writeKeyFile(const SecureMemory::ByteArray* key, const std::string& path)
{
    if (!key || key->empty())
        return false;
    const auto text = keyFileData(key);
    if (text->empty())
        return false;
    AtomicFileWriter writer(path);
    // The order matters: commit runs only after the complete text was written, so a short write
    // never replaces the target.
    return writer.isOpen() && writer.write(text->data, static_cast<size_t>(text->length)) && writer.commit();
}

std::unique_ptr<SecureMemory::ByteArray> readKeyFileFromPath(const std::string& path, int& code)
{
    KLOG(LogDebug, "VaultProcessor") << "Path of keyfile is" << path;
    if (path.empty()) {
        code = KeyFileCode::kOk;
        return emptyKey();
    }
    FileHandle file = openFile(path, false);
    if (!file) {
        code = KeyFileCode::kUnreadable;
        return emptyKey();
    }
    // Set ahead of the checks so that each early return below reports an invalid file; only the
    // last step turns it into kOk.
    code = KeyFileCode::kInvalid;
    if (std::fseek(file.get(), 0, SEEK_END) != 0)
        return emptyKey();
    const long size = std::ftell(file.get());
    std::rewind(file.get());
    // Sizes 75 to 77 pass. A failed ftell gives -1 and is refused here too, before the size is
    // used for the buffer.
    if (size < kWrittenSize || size > kWrittenSize + 2)
        return emptyKey();
    // One line of the file, as a C string, in locked memory.
    SecureMemory::ByteArray line(static_cast<int32_t>(size) + 1, true);
    if (!line.data || !std::fgets(reinterpret_cast<char*>(line.data), static_cast<int>(size) + 1, file.get()))
        return emptyKey();
    file.reset();
    const char* text = reinterpret_cast<const char*>(line.data);
    // The length test must come first, since fgets stops at a line end and a zero byte also
    // shortens the text. The closing tag is then compared at offset 5 + 64 = 69.
    if (std::strlen(text) < static_cast<size_t>(kWrittenSize) || std::memcmp(text, kOpen, kOpenLength) != 0 ||
        std::memcmp(text + kOpenLength + kDigits, kClose, kCloseLength) != 0)
        return emptyKey();
    for (int i = 0; i < kDigits; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[kOpenLength + i])))
            return emptyKey();
    auto key = hexToByteArray(text + kOpenLength, kDigits, true);
    if (!key || key->length != kDigits / 2)
        return emptyKey();
    code = KeyFileCode::kOk;
    return key;
}

std::unique_ptr<SecureMemory::ByteArray> readKeyFileFromData(const nlohmann::json& data, int& code)
{
    if (!data.is_object() || !data.contains("keyfile"))
        return emptyKey();
    return readKeyFileFromPath(data.at("keyfile").get<std::string>(), code);
}

} // namespace Kelvra
