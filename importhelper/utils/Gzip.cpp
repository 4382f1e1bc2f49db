/*
 * Unpacks gzip data in small chunks with zlib, checking the size limit as the output grows. The
 * header is tested first, which separates data that is not gzip from a stream that breaks later.
 */
#include "utils/Gzip.h"

#include "utils/ImportFailure.h"

#include <zlib.h>

namespace ImportHelper {

namespace {

class Inflater {
public:
    Inflater()
    {
        // Adding 16 to the window bits makes zlib expect a gzip wrapper instead of a zlib one.
        if (inflateInit2(&m_stream, 16 + MAX_WBITS) != Z_OK)
            throw ImportFailure::text("gzip: cannot start the decompressor");
    }
    ~Inflater() { inflateEnd(&m_stream); }
    // A copy would share zlib's internal state, and inflateEnd would then release it twice.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;
    z_stream& stream() { return m_stream; }

private:
    z_stream m_stream{};
};

bool hasGzipHeader(std::string_view data)
{
    // A gzip header takes at least 10 bytes and starts with 1F 8B, then 8 for deflate.
    return data.size() >= 10 && static_cast<unsigned char>(data[0]) == 0x1F &&
           static_cast<unsigned char>(data[1]) == 0x8B && data[2] == 8;
}

} // namespace

std::string gunzip(std::string_view data, size_t limit)
{
    if (!hasGzipHeader(data))
        throw ImportFailure::text("gzip: invalid header");

    Inflater inflater;
    z_stream& stream = inflater.stream();
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());

    std::string out;
    unsigned char chunk[1024];
    while (true) {
        stream.next_out = chunk;
        stream.avail_out = sizeof chunk;
        const int status = inflate(&stream, Z_NO_FLUSH);
        const size_t produced = sizeof chunk - stream.avail_out;
        // Checked before appending, so the result never grows beyond the limit.
        if (out.size() + produced > limit)
            throw ImportFailure::text("An attachment is larger than " + std::to_string(limit >> 20) +
                                      " MiB when unpacked");
        out.append(reinterpret_cast<const char*>(chunk), produced);
        if (status == Z_OK && (produced > 0 || stream.avail_in > 0))
            continue;
        // The end of the member, a broken or truncated stream: keep what came out.
        return out;
    }
}

} // namespace ImportHelper
