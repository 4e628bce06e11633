#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

#include <pthread.h>

#include <nlohmann/json.hpp>

#include "debugger/debug_channel.h"

// The adapter's line to its client on the desktop: a thread reads messages from `in_fd` into a
// queue, so that a request (pause, say) is seen while the script runs; whole messages are
// written to `out_fd`. Each arrival interrupts the thread that made the channel (the one that
// serves the session), so that a running script's debugger looks at it at its next instruction.
class DapChannel : public DebugChannel {
public:
    DapChannel(int in_fd, int out_fd);
    ~DapChannel() override;

    bool wait(Incoming& item, std::chrono::milliseconds timeout) override;
    bool has_incoming() const override { return waiting.load(std::memory_order_relaxed); }
    bool send(const nlohmann::json& message) override;

    DapChannel(const DapChannel&) = delete;
    DapChannel& operator=(const DapChannel&) = delete;

private:
    void read_loop();
    void push(Incoming item);

    int in_fd;
    int out_fd;
    int stop_pipe[2] = {-1, -1};
    std::thread reader;
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<Incoming> queue;
    bool ended = false;
    std::atomic<bool> waiting{false};
    pthread_t serving_thread;
    std::mutex send_mutex;
    bool broken = false;
};

// "Content-Length: N\r\n\r\n" and the message.
std::string frame_message(const nlohmann::json& message);
