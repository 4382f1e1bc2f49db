#pragma once

#include <QString>

// A program under test sends its service requests to services on this machine:
// an environment variable names the base ("http://127.0.0.1:<port>" and an
// optional path). Any other address is ignored, so such a variable can never
// send a request off the machine.
namespace LoopbackBase {
// True when the text is such a base.
bool isLoopbackBase(const QString& base);
// The variable's value when it is such a base, else an empty string.
QString fromEnvironment(const char* variable);
} // namespace LoopbackBase
