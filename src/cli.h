#pragma once

namespace lumivane {

// The daemon's command line; returns the process exit code.
int cli_main(int argc, char** argv);

} // namespace lumivane
