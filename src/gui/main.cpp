#include "gui/app.h"

int main(int argc, char** argv) {
    return lumivane::gui::main(argc, argv);
}
