#pragma once

#include <string>

namespace Driver {

// Every line the driver prints goes through here: the data folder becomes
// "$ROOT", UUID texts become "<uuid>" and the numbers of keys ending in
// "_time" or "_at" become "<time>", so transcripts compare across runs.
void setRoot(const std::string& root);
const std::string& root();
void printLine(const std::string& prefix, const std::string& text);

} // namespace Driver
