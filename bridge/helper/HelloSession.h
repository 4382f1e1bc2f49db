#pragma once

#include "utils/FileDescriptor.h"

#include <string>
#include <vector>

namespace Kelvra::Bridge {

// One connection to the helper, served to its end:
// 1. only this user's trusted programs are served ("open" is "Success", else "NotAuthorized");
// 2. a delete request removes the key and answers with a 3xx text in its response;
// 3. a key request ("publicKey:<PEM>", "darktheme") is answered with "Success"; once the
//    program launches the prompt (get_hello_key or set_hello_key) the user is asked, and only
//    after consent is the key (read, or newly made) sealed for the program's public key and
//    sent as result requests: 402 with our public key, then 102 or 202 with the sealed key;
// 4. anything else gets the status "Failure". The helper then closes the connection.
class HelloSession {
public:
    HelloSession(FileDescriptor connection, std::vector<std::string> trustedClients);
    void run();

private:
    FileDescriptor connection_;
    std::vector<std::string> trustedClients_;
};

} // namespace Kelvra::Bridge
