/*
 * Splits a command line with the system's parser and passes the pieces to ArgumentsUtf8FromArgv;
 * the overload without parameters does so for the process's own line.
 */
#include "command_line.h"

#include "utf8_convert.h"

#include <windows.h>

#include <shellapi.h>

namespace kl {

std::vector<std::string> CommandLineArgumentsUtf8(const wchar_t* commandLine) {
    int argc = 0;
    wchar_t** argv = ::CommandLineToArgvW(commandLine, &argc);
    if (!argv) return {};
    // Converted before LocalFree, which releases the argument strings along with the array.
    std::vector<std::string> arguments = ArgumentsUtf8FromArgv(argc, argv);
    ::LocalFree(argv);
    return arguments;
}

std::vector<std::string> CommandLineArgumentsUtf8() {
    return CommandLineArgumentsUtf8(::GetCommandLineW());
}

} // namespace kl
