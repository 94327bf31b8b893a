// Where a profile's password comes from: the first output line of its password_command (run without a
// shell), else the desktop keyring through libsecret. A password is never logged, printed, nor put into
// an error text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace missiva::mapi {

// The words of a command line: blanks separate words; '...' keeps everything literally; "..." keeps
// everything but lets \" \\ \$ \` stand for the character; a backslash outside quotes escapes the next
// character. Throws MapiError(MAPI_E_LOGON_FAILURE) on an unclosed quote. No variable, glob or
// command substitution: the command is run as it is written, without a shell.
std::vector<std::string> splitCommandLine(std::string_view commandLine);

// Runs the command (searched in PATH, stdin /dev/null, stderr inherited) and returns its first output
// line without the line end. Throws MapiError(MAPI_E_LOGON_FAILURE) when it cannot start, exits
// other than 0 or is killed; the message names the program, never its output.
std::string runPasswordCommand(std::string_view commandLine);

// The password stored in the desktop keyring for the schema "org.missiva.Mail" and the attributes
// profile, user and server; nothing when none is stored or no keyring service runs.
std::optional<std::string> keyringPassword(const std::string& profile, const std::string& user,
                                           const std::string& server);

}  // namespace missiva::mapi
