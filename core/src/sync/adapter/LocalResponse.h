#pragma once

#include <string>

namespace Kelvra {

class HttpResponse;

// An answer made up here instead of by a service (a local failure, a refused address), so that
// it goes through the same result parser as the service's own answers.
HttpResponse localResponse(int status, const std::string& body);

} // namespace Kelvra
