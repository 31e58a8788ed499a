#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

// No file or program output this program reads nests more than a few levels.
constexpr int JSON_MAX_DEPTH = 256;

// Parses JSON text as the library does, but refuses (std::exception, with a description) a
// document nested deeper than max_depth levels below its top: copying, comparing and writing a tree
// recurse once per level, so a very deep document would overflow the stack.
nlohmann::ordered_json parse_json_bounded(std::string_view text, int max_depth = JSON_MAX_DEPTH);
