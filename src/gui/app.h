#pragma once

#include <optional>
#include <string>
#include <vector>

namespace lumivane::gui {

// The dashboard's entry: start-up from the command line to the end of the event loop.
// `args` replaces the process's own arguments (after the program path) when given.
int main(int argc, char** argv, const std::optional<std::vector<std::string>>& args = std::nullopt);

} // namespace lumivane::gui
