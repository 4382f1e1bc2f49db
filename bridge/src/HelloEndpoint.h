#pragma once

#include <optional>
#include <string>

namespace Kelvra::Bridge {

// The hello helper's service: a UNIX stream socket named after the service in the user's
// runtime folder, served by the helper program that is installed beside the library.
inline constexpr const char* HelloServiceName = "io.kelvra.hello";
inline constexpr const char* HelloHelperProgram = "KelvraHello";
// Launch addresses that bring the helper's prompt up, one per launch type.
inline constexpr const char* HelloLaunchGet = "kelvrahelloauth://?launchType=get_hello_key";
inline constexpr const char* HelloLaunchSet = "kelvrahelloauth://?launchType=set_hello_key";

std::optional<std::string> helloSocketPath();

} // namespace Kelvra::Bridge
