#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

// The adapter's line to its client: a thread reads messages from `in_fd` into a queue, so that
// a request (pause, say) is seen while the script runs; whole messages are written to `out_fd`.
class DapChannel {
public:
    struct Incoming {
        enum Kind { MESSAGE, BAD, END } kind = END;
        nlohmann::json message;  // MESSAGE: a JSON object
        std::string problem;     // BAD: why the message was not read; END: a message cut short
    };

    DapChannel(int in_fd, int out_fd);
    ~DapChannel();

    // Waits at most `timeout` for the next incoming item. After END, END again at once.
    bool wait(Incoming& item, std::chrono::milliseconds timeout);
    // Whether an item is waiting; cheap, for a running script's hook.
    bool has_incoming() const { return waiting.load(std::memory_order_relaxed); }
    // False once the client can no longer be written to.
    bool send(const nlohmann::json& message);
    // Called on the reader's thread after each item arrives.
    void set_arrival_notice(std::function<void()> notice);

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
    std::function<void()> arrival_notice;
    std::mutex send_mutex;
    bool broken = false;
};

// "Content-Length: N\r\n\r\n" and the message.
std::string frame_message(const nlohmann::json& message);
