#include "core/json_reading.h"

#include <algorithm>
#include <exception>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// Builds the tree in time near-linear in the text. The library's own parser inserts each member
// of an object by searching the members before it (an ordered object is a list), which makes a
// settings file of 80 000 keys take half a minute; here members are appended, and duplicates are
// looked for once the object is complete, by sorting. A key that comes twice keeps its first
// place and its last value, as with the library.
class LinearBuilder : public nlohmann::json_sax<Json> {
public:
    explicit LinearBuilder(int max_depth) : max_depth_(max_depth) {}

    Json take() { return std::move(root_); }
    // The library's own exception, of its own type, for a text that is not JSON.
    const std::exception_ptr& error() const { return error_; }

    bool null() override { return add(nullptr); }
    bool boolean(bool value) override { return add(value); }
    bool number_integer(number_integer_t value) override { return add(value); }
    bool number_unsigned(number_unsigned_t value) override { return add(value); }
    bool number_float(number_float_t value, const string_t&) override { return add(value); }
    bool string(string_t& value) override { return add(std::move(value)); }
    bool binary(binary_t& value) override { return add(Json::binary(std::move(value))); }
    bool start_object(std::size_t) override { return open(Json::object()); }
    bool start_array(std::size_t) override { return open(Json::array()); }
    bool key(string_t& name) override {
        key_ = std::move(name);
        return true;
    }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool parse_error(std::size_t, const std::string&,
                     const nlohmann::detail::exception& error) override {
        if (const auto* syntax = dynamic_cast<const Json::parse_error*>(&error))
            error_ = std::make_exception_ptr(*syntax);
        else if (const auto* range = dynamic_cast<const Json::out_of_range*>(&error))
            error_ = std::make_exception_ptr(*range);
        else
            error_ = std::make_exception_ptr(std::runtime_error(error.what()));
        return false;
    }

private:
    struct Open {
        Json* value;
    };

    // Places `value` where the parser stands and returns where it went.
    Json* place(Json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        Open& parent = open_.back();
        if (parent.value->is_array()) {
            auto& items = parent.value->get_ref<Json::array_t&>();
            items.push_back(std::move(value));
            return &items.back();
        }
        auto& members = parent.value->get_ref<Json::object_t&>();
        members.emplace_back(std::move(key_), std::move(value)); // duplicates go at the close
        return &members.back().second;
    }

    bool add(Json value) {
        place(std::move(value));
        return true;
    }

    bool open(Json container) {
        if (int(open_.size()) >= max_depth_ + 1)
            throw std::runtime_error("document imbriqué trop profondément");
        open_.push_back({place(std::move(container))});
        return true;
    }

    bool close() {
        if (open_.back().value->is_object())
            merge_duplicates(open_.back().value->get_ref<Json::object_t&>());
        open_.pop_back();
        return true;
    }

    // Sorted by key, equal keys stay in file order: the first of each run keeps its place and
    // takes the last one's value, and the others go.
    static void merge_duplicates(Json::object_t& members) {
        const std::size_t count = members.size();
        const auto at = [&](std::size_t i) -> Json::object_t::value_type& {
            return *(members.begin() + std::ptrdiff_t(i));
        };
        std::vector<std::size_t> order(count);
        std::iota(order.begin(), order.end(), std::size_t(0));
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return at(a).first < at(b).first; });
        std::vector<bool> dropped(count, false);
        bool any = false;
        std::size_t first = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i == 0 || at(order[i]).first != at(first).first) {
                first = order[i];
                continue;
            }
            at(first).second = std::move(at(order[i]).second);
            dropped[order[i]] = true;
            any = true;
        }
        if (!any)
            return;
        Json::object_t kept;
        for (std::size_t i = 0; i < count; ++i)
            if (!dropped[i])
                kept.emplace_back(std::move(at(i)));
        members = std::move(kept);
    }

    const int max_depth_;
    Json root_;
    std::vector<Open> open_;
    std::string key_;
    std::exception_ptr error_;
};

} // namespace

nlohmann::ordered_json parse_json_bounded(std::string_view text, int max_depth) {
    LinearBuilder builder(max_depth);
    if (!Json::sax_parse(text, &builder)) {
        if (builder.error())
            std::rethrow_exception(builder.error());
        throw std::runtime_error("document JSON illisible");
    }
    return builder.take();
}
