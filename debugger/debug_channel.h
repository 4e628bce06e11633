#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

// A debugging session's line to its client, whatever carries it (standard input and output on
// the desktop, a worker's messages in the browser): requests come in as JSON objects, answers
// and events go out.
class DebugChannel {
public:
    struct Incoming {
        enum Kind { MESSAGE, BAD, END } kind = END;
        nlohmann::json message;  // MESSAGE: a JSON object
        std::string problem;     // BAD: why the message was not read; END: a message cut short
    };

    virtual ~DebugChannel() = default;

    // Waits at most `timeout` for the next incoming item. After END, END again at once.
    virtual bool wait(Incoming& item, std::chrono::milliseconds timeout) = 0;
    // Whether an item is waiting; cheap, for a running script's hook.
    virtual bool has_incoming() const = 0;
    // False once the client can no longer be written to.
    virtual bool send(const nlohmann::json& message) = 0;
};
