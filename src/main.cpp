#include "cli.h"

int main(int argc, char** argv) {
    return lumivane::cli_main(argc, argv);
}
