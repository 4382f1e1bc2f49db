/*
 * Copies the text into a returned-string block for the callback; if the allocation fails, the
 * callback is not called.
 */
#include "Report.h"

#include "ReturnedString.h"

namespace Kelvra::Bridge {

void report(hostbridge_callback callback, int code, std::string_view text)
{
    if (!callback)
        return;
    char* block = makeReturnedString(text);
    if (!block)
        return;
    callback(code, block, static_cast<int>(text.size()));
}

} // namespace Kelvra::Bridge
