#include "utils/json_parse.h"

namespace lumivane {

nlohmann::ordered_json parse_json_bounded(std::string_view text) {
    using Json = nlohmann::ordered_json;
    bool too_deep = false;
    Json::parser_callback_t limit_depth = [&too_deep](int depth, Json::parse_event_t, Json&) {
        if (depth > kMaxJsonDepth) {
            too_deep = true;
            return false;
        }
        return true;
    };
    Json parsed = Json::parse(text, limit_depth, false);
    if (too_deep) {
        return Json(Json::value_t::discarded);
    }
    return parsed;
}

} // namespace lumivane
