#pragma once
#include <deque>

#include "debugger/debug_channel.h"

// The debugger's line to the page in the playground's worker. Requests come through the
// page's mailbox, a SharedArrayBuffer (device_worker_glue.js), which the worker reads while a
// script runs or is stopped, when its event loop is held; each is tagged with the page's run
// number, and only those of the current run are delivered. The first requests of a run come
// with the run itself. Answers and events go out as worker messages.
class WorkerChannel : public DebugChannel {
public:
    // From now on requests of `run` only; `first` are delivered before any from the mailbox.
    void start_run(int run, std::deque<nlohmann::json> first);

    bool wait(Incoming& item, std::chrono::milliseconds timeout) override;
    bool has_incoming() const override;
    bool send(const nlohmann::json& message) override;

private:
    std::deque<nlohmann::json> first_requests;
};
