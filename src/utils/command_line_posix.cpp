/*
 * Copies the arguments after the program name unchanged, with no conversion of their encoding.
 */
#include "utils/command_line.h"

namespace lumivane {

std::vector<std::string> program_arguments(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return args;
}

} // namespace lumivane
