/*
 * Runs cli_main on the program's arguments and returns its exit code.
 */
#include "cli.h"
#include "utils/command_line.h"

int main(int argc, char** argv) {
    return lumivane::cli_main(lumivane::program_arguments(argc, argv));
}
