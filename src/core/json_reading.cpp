#include "core/json_reading.h"

#include <stdexcept>

nlohmann::ordered_json parse_json_bounded(std::string_view text, int max_depth) {
    using Json = nlohmann::ordered_json;
    const Json::parser_callback_t limit_depth = [max_depth](int depth, Json::parse_event_t, Json&) {
        if (depth > max_depth)
            throw std::runtime_error("document imbriqué trop profondément");
        return true;
    };
    return Json::parse(text, limit_depth);
}
