/*
 * Builds an HttpResponse from a status and body alone, without sending any request.
 */
#include "sync/adapter/LocalResponse.h"

#include "utils/HttpResponse.h"

namespace Kelvra {

HttpResponse localResponse(int status, const std::string& body)
{
    HttpResponse response;
    response.setStatusCode(status);
    response.setBody(body);
    return response;
}

} // namespace Kelvra
