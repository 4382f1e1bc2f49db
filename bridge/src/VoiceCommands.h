#pragma once

#include <optional>
#include <string>

namespace Kelvra::Bridge {

// Address of the package's voice-command definition file.
inline constexpr const char* VoiceCommandsUri = "ms-appx:///Resources/KelvraVoiceCommands.xml";

// The file that a package address ("ms-appx:///" and a relative path) names below the
// installed location; nothing for any other address or a path that leaves the package.
std::optional<std::string> resolvePackageUri(const std::string& uri, const std::string& installedLocation);

// Installs a definition file: copies it into <targetFolder>/VoiceCommands/ under its own name,
// when it is a well-formed voice-command definition document (root element "VoiceCommands").
bool installVoiceCommandDefinitions(const std::string& sourceFile, const std::string& targetFolder);

} // namespace Kelvra::Bridge
