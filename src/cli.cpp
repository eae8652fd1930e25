#include "cli.h"

#include "utils/logging.h"

namespace lumivane {

int cli_main(int, char**) {
    log_error("The tracking loop is not built yet.");
    return 1;
}

} // namespace lumivane
