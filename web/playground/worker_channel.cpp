#include "web/playground/worker_channel.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The next request of the current run as JSON text (to be freed), waiting at most
// `timeout_ms` for one; null when none came.
EM_JS(char*, mailbox_take, (int timeout_ms), {
    const text = Module.kelvoMailbox.take(timeout_ms);
    if (text === null) return 0;
    const size = lengthBytesUTF8(text) + 1;
    const pointer = _malloc(size);
    stringToUTF8(text, pointer, size);
    return pointer;
});

EM_JS(int, mailbox_waiting, (), { return Module.kelvoMailbox.waiting() ? 1 : 0; });

EM_JS(void, mailbox_start_run, (int run), { Module.kelvoMailbox.startRun(run); });

EM_JS(void, post_debug_message, (const char* text), {
    Module.kelvoMailbox.post(UTF8ToString(text));
});

}  // namespace

void WorkerChannel::start_run(int run, std::deque<nlohmann::json> first) {
    first_requests = std::move(first);
    mailbox_start_run(run);
}

bool WorkerChannel::wait(Incoming& item, std::chrono::milliseconds timeout) {
    if (!first_requests.empty()) {
        item = Incoming{Incoming::MESSAGE, std::move(first_requests.front()), ""};
        first_requests.pop_front();
        return true;
    }
    char* text = mailbox_take(int(timeout.count()));
    if (!text) return false;
    item = Incoming{};
    item.message = nlohmann::json::parse(text, nullptr, false);
    free(text);
    if (item.message.is_object()) {
        item.kind = Incoming::MESSAGE;
    } else {
        item.kind = Incoming::BAD;
        item.problem = "a request that is not a JSON object";
    }
    return true;
}

bool WorkerChannel::has_incoming() const {
    return !first_requests.empty() || mailbox_waiting();
}

bool WorkerChannel::send(const nlohmann::json& message) {
    // Text that is not UTF-8 (a script's bytes) is replaced rather than refused.
    const std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    post_debug_message(text.c_str());
    return true;
}
