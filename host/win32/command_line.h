// The process's command-line arguments as UTF-8, without the program name.
#ifndef KL_HOST_COMMAND_LINE_H
#define KL_HOST_COMMAND_LINE_H

#ifdef _WIN32

#include <string>
#include <vector>

namespace kl {

// The arguments of the process's own command line (GetCommandLineW).
std::vector<std::string> CommandLineArgumentsUtf8();

// The arguments of commandLine split as Windows splits a command line (CommandLineToArgvW),
// argument 0 skipped; an empty list when it cannot be split.
std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* commandLine);

} // namespace kl

#endif // _WIN32

#endif
