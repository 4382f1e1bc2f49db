#pragma once

#include <optional>
#include <string>
#include <vector>

namespace Kelvra::Bridge {

enum class ConsentAnswer { Approved, Cancelled, Denied, Failed };

// Which authenticator confirms the user's presence. Read from
// $XDG_CONFIG_HOME/io.kelvra.Kelvra/consent.conf, lines of key=value (a line starting with '#'
// is a comment). Either a program that asks the user:
//
//   provider=command
//   command=/usr/bin/zenity --question --text="Unlock Kelvra?"
//
// whose exit status 0 approves, 1 cancels and anything else denies; it finds the reason in
// KELVRA_CONSENT_PURPOSE (consent, get_hello_key, set_hello_key) and the wanted appearance in
// KELVRA_DARK_THEME (0 or 1). Or, for tests, a fixed answer without any prompt:
//
//   provider=scripted
//   answer=approve        (approve, deny or cancel)
//
// The file must belong to the user and be writable by nobody else, since whoever can write it
// decides the answer. Without a usable file the platform has no authenticator.
struct ConsentSettings {
    enum class Provider { None, Scripted, Command };

    Provider provider = Provider::None;
    ConsentAnswer scriptedAnswer = ConsentAnswer::Failed;
    std::vector<std::string> command; // program and arguments

    static ConsentSettings load();
    static std::optional<std::string> settingsPath();
    static ConsentSettings parse(const std::string& content);

    // A scripted provider with a valid answer, or a command whose program is an executable
    // given by its absolute path.
    bool usable() const;
};

// Splits a command line at blanks; double quotes group, and within them a backslash escapes
// a double quote or a backslash. Nothing when a quote is left open.
std::optional<std::vector<std::string>> splitCommandLine(const std::string& line);

} // namespace Kelvra::Bridge
