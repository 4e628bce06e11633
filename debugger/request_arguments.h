#pragma once
#include <cstdint>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

// A request that cannot be answered as asked: the text goes into the error response.
struct DapError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// A request's fields as the session reads them. A field that is absent (or null) takes the
// fallback; one of the wrong type or out of range is the client's error (DapError), answered
// as such, never a crash nor a wrapped number.
int64_t integer_field(const nlohmann::json& object, const char* name, int64_t fallback,
                      int64_t low, int64_t high);
std::string string_field(const nlohmann::json& object, const char* name);
bool boolean_field(const nlohmann::json& object, const char* name, bool fallback);
// An object or array field; absent: an empty one.
nlohmann::json object_field(const nlohmann::json& object, const char* name);
nlohmann::json array_field(const nlohmann::json& object, const char* name);

// What a message says of itself, for any message at all: its seq as a whole number (0 when it
// is none, or out of range), and a text field ("" when it is not text).
int64_t message_seq(const nlohmann::json& message);
std::string message_text(const nlohmann::json& message, const char* name);
