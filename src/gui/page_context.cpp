#include "gui/page_context.h"

namespace lumivane {

IconLookup app_icon_lookup() {
    return [](const QString& app_name, int size, IconCallback on_loaded) {
        return get_app_icon(app_name, size, std::move(on_loaded));
    };
}

} // namespace lumivane
