#pragma once

#include <string>

namespace Driver {

// Every line the driver prints goes through here: the data folder becomes
// "$ROOT", the shared folder "$SHARED", UUID texts become "<uuid>" and the
// numbers of keys ending in "_time" or "_at" become "<time>", so transcripts
// compare across runs.
void setRoot(const std::string& root);
const std::string& root();
// A folder that the drivers of several data folders share; a "/" is added. None when empty.
void setShared(const std::string& shared);
const std::string& shared();
void printLine(const std::string& prefix, const std::string& text);
// An input line as it came, after "> ".
void printEcho(const std::string& line);

} // namespace Driver
