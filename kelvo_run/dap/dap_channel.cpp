/*
 * Input and output run independently here. A thread polls the input, cuts the bytes into messages
 * and parses them, and push puts each item, good or bad, in a queue that wait empties. Replies
 * skip the queue: the calling thread writes them under a second mutex, so a slow client does not
 * hold up arrivals. The end of the input is itself an item, and it stays in the queue for later
 * calls.
 */
#include "kelvo_run/dap/dap_channel.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "debugger/lua_debugger.h"
#include "kelvo_run/dap/message_reader.h"

namespace {

int interrupt_signal() {
    return SIGRTMIN + 5;
}

void on_interrupt_signal(int) {
    LuaDebugger::interrupt();
}

}  // namespace

std::string frame_message(const nlohmann::json& message) {
    // Text that is not UTF-8 (a script's bytes) is replaced rather than refused.
    const std::string body = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    // The length counts bytes after the replacement, not characters: the body {} gives
    // Content-Length: 2.
    return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

DapChannel::DapChannel(int in_fd, int out_fd)
    : in_fd(in_fd), out_fd(out_fd), serving_thread(pthread_self()) {
    struct sigaction action = {};
    action.sa_handler = on_interrupt_signal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    // The handler has to stand before the reader starts, as the default action of a real-time
    // signal would end the process at the first push.
    sigaction(interrupt_signal(), &action, nullptr);
    if (pipe(stop_pipe) != 0) stop_pipe[0] = stop_pipe[1] = -1;
    reader = std::thread([this] { read_loop(); });
}

DapChannel::~DapChannel() {
    // One byte in the pipe wakes the reader from its poll without timeout. The pipe is closed
    // after the join, since the reader polls it until then.
    if (stop_pipe[1] >= 0) {
        const char stop = 1;
        if (write(stop_pipe[1], &stop, 1) < 0) {}
    }
    reader.join();
    for (int fd : stop_pipe)
        if (fd >= 0) close(fd);
}

void DapChannel::push(Incoming item) {
    std::lock_guard<std::mutex> lock(mutex);
    if (item.kind == Incoming::END) ended = true;
    queue.push_back(std::move(item));
    waiting = true;
    arrived.notify_all();
    pthread_kill(serving_thread, interrupt_signal());
}

void DapChannel::read_loop() {
    MessageReader messages;
    char buffer[65536];
    for (;;) {
        pollfd fds[2] = {{in_fd, POLLIN, 0}, {stop_pipe[0], POLLIN, 0}};
        const int ready = poll(fds, stop_pipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0 || (fds[1].revents & POLLIN)) break;
        const ssize_t got = read(in_fd, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) {
            Incoming end;
            if (messages.has_partial()) end.problem = "the input ended inside a message";
            push(std::move(end));
            return;
        }
        messages.feed(buffer, size_t(got));
        std::string body;
        std::string problem;
        // One read can hold several messages or part of one, so messages are taken out until more
        // bytes are needed; the rest waits for the next feed.
        for (;;) {
            const MessageReader::Result result = messages.next(body, problem);
            if (result == MessageReader::Result::NEED_MORE) break;
            Incoming item;
            if (result == MessageReader::Result::BAD_HEADER) {
                item.kind = Incoming::BAD;
                item.problem = problem;
            } else {
                // With exceptions off, a parse failure comes back as a discarded value, so bad
                // text becomes an item and the thread goes on.
                item.message = nlohmann::json::parse(body, nullptr, false);
                if (item.message.is_discarded()) {
                    item.kind = Incoming::BAD;
                    item.problem = "a message that is not JSON";
                } else if (!item.message.is_object()) {
                    item.kind = Incoming::BAD;
                    item.problem = "a message that is not a JSON object";
                } else {
                    item.kind = Incoming::MESSAGE;
                }
            }
            push(std::move(item));
        }
    }
    push(Incoming{});
}

bool DapChannel::wait(Incoming& item, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mutex);
    if (!arrived.wait_for(lock, timeout, [this] { return !queue.empty(); })) return false;
    item = std::move(queue.front());
    // END stays, for whoever asks next.
    if (item.kind != Incoming::END || queue.size() > 1) queue.pop_front();
    waiting = !queue.empty();
    return true;
}

bool DapChannel::send(const nlohmann::json& message) {
    const std::string bytes = frame_message(message);
    std::lock_guard<std::mutex> lock(send_mutex);
    // A failed write may have left part of a message behind, after which the client could not find
    // the next header, so nothing more is sent.
    if (broken) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = write(out_fd, bytes.data() + done, bytes.size() - done);
        if (wrote < 0 && errno == EINTR) continue;
        if (wrote <= 0) {
            broken = true;
            return false;
        }
        done += size_t(wrote);
    }
    return true;
}
