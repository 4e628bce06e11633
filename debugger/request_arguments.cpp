/*
 * Reads typed fields out of a JSON request. The typed readers look a name up through field(),
 * return a default when it finds nothing, and throw DapError with a text naming the field when the
 * type or range is wrong. The two message readers at the end fall back to 0 or "" instead of
 * throwing DapError, so they also suit a message whose shape has not been checked.
 */
#include "debugger/request_arguments.h"

#include <limits>

using json = nlohmann::json;

namespace {

const json* field(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(name);
    if (found == object.end() || found->is_null()) return nullptr;
    // The pointer leads into `object`, so it is valid only while that stays alive and unchanged.
    return &*found;
}

// The value of a whole number of JSON within int64_t, or false.
bool whole_number(const json& value, int64_t& out) {
    // The unsigned test comes first because is_number_integer() is also true for unsigned values.
    // 9223372036854775808 is one past the int64_t maximum and is refused here; read as signed it
    // would turn negative.
    if (value.is_number_unsigned()) {
        const uint64_t number = value.get<uint64_t>();
        if (number > uint64_t(std::numeric_limits<int64_t>::max())) return false;
        out = int64_t(number);
        return true;
    }
    if (value.is_number_integer()) {
        out = value.get<int64_t>();
        return true;
    }
    // A float is refused even when it is whole, such as 2.0.
    return false;
}

}  // namespace

int64_t integer_field(const json& object, const char* name, int64_t fallback, int64_t low,
                      int64_t high) {
    const json* value = field(object, name);
    if (!value) return fallback;
    int64_t number = 0;
    if (!whole_number(*value, number))
        throw DapError(std::string("'") + name + "' must be a whole number");
    if (number < low || number > high)
        throw DapError(std::string("'") + name + "' must be from " + std::to_string(low) +
                       " to " + std::to_string(high));
    return number;
}

std::string string_field(const json& object, const char* name) {
    const json* value = field(object, name);
    if (!value) return "";
    if (!value->is_string()) throw DapError(std::string("'") + name + "' must be text");
    return value->get<std::string>();
}

bool boolean_field(const json& object, const char* name, bool fallback) {
    const json* value = field(object, name);
    if (!value) return fallback;
    if (!value->is_boolean()) throw DapError(std::string("'") + name + "' must be true or false");
    return value->get<bool>();
}

json object_field(const json& object, const char* name) {
    const json* value = field(object, name);
    if (!value) return json::object();
    if (!value->is_object()) throw DapError(std::string("'") + name + "' must be an object");
    return *value;
}

json array_field(const json& object, const char* name) {
    const json* value = field(object, name);
    if (!value) return json::array();
    if (!value->is_array()) throw DapError(std::string("'") + name + "' must be a list");
    return *value;
}

int64_t message_seq(const json& message) {
    const json* value = field(message, "seq");
    int64_t seq = 0;
    if (!value || !whole_number(*value, seq)) return 0;
    return seq;
}

std::string message_text(const json& message, const char* name) {
    const json* value = field(message, name);
    return value && value->is_string() ? value->get<std::string>() : "";
}
