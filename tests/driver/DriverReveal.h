#pragma once

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace Driver {

// Makes a reply with run-dependent values comparable. The command line may carry
//   "protected": "reveal"  every string of the reply that opens as protected text
//                          becomes "protected(<the secret as JSON text>)";
//   "protected": "length"  ... becomes "protected(<n> characters)";
//   "mask": ["a.b", ...]   the values at these dotted paths become "<masked>"
//                          (a path step over an array applies to every element).
// Without either key the reply is returned as it is.
std::string revealReply(const std::string& reply, const nlohmann::json& command);

// The command being run, whose "protected" and "mask" keys also apply to the
// JSON data of the events it causes (null between commands).
void setRunningCommand(const nlohmann::json* command);
std::string revealEventData(const std::string& data);

} // namespace Driver
