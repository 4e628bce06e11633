#include "web/playground/debugged_device.h"

#include <cstring>

#include "host/device.h"

// The session's window: the hand's events since the last frame, and the pictures to show.
class DebuggedDevice::Window : public DapWindow {
public:
    explicit Window(DebuggedDevice& device) : device(device) {}

    std::vector<WindowEvent> poll() override {
        std::vector<WindowEvent> taken;
        taken.swap(device.events);
        return taken;
    }
    void show(const uint8_t* picture, bool paused) override { device.show(picture, paused); }
    // The page's display refreshes pace the frames.
    void wait_frame() override {}

private:
    DebuggedDevice& device;
};

DebuggedDevice::DebuggedDevice(std::function<void(const uint8_t* picture)> show_paused,
                               int64_t max_recorded_frames)
    : show_paused(std::move(show_paused)),
      shown(Device::FRAMEBUFFER_BYTES, 0),
      gif(max_recorded_frames) {}

DebuggedDevice::~DebuggedDevice() = default;

void DebuggedDevice::run(int run, std::deque<nlohmann::json> first, double now_ms) {
    // The old session ends before the new one begins, as a client's disconnect would end it.
    session.reset();
    events.clear();
    channel.start_run(run, std::move(first));
    session = std::make_unique<DapSession>(
        channel, [this](const RunOptions&, const std::string&, std::string&) {
            return std::make_unique<Window>(*this);
        });
    pacer = FramePacer();
    if (now_ms >= 0) pacer.frames_due(now_ms);
    const uint64_t before = frames;
    while (frames == before && (session->running() || channel.has_incoming()))
        if (!session->serve_once(std::chrono::milliseconds(0))) break;
}

void DebuggedDevice::push_event(const WindowEvent& event) {
    if (session) events.push_back(event);
}

int DebuggedDevice::refresh(double now_ms) {
    if (!session) return 0;
    const uint64_t before = frames;
    const int due = pacer.frames_due(now_ms);
    for (int n = 0; n < due; ++n) {
        // Turns that show no frame (the game starting, the frames a replay runs again) are not
        // paced: a replay runs as fast as it can.
        const uint64_t shown = frames;
        while (frames == shown && session->running())
            if (!session->serve_once(std::chrono::milliseconds(0))) break;
        if (frames == shown) break;
    }
    answer_requests();
    return int(frames - before);
}

void DebuggedDevice::answer_requests() {
    while (session && !session->running() && channel.has_incoming())
        if (!session->serve_once(std::chrono::milliseconds(0))) break;
}

void DebuggedDevice::show(const uint8_t* picture, bool paused) {
    if (paused) {
        // Shown again and again while stopped: only a new picture goes to the page. The first
        // always goes: the frames run in the turn that stopped reached the page with no turn's
        // end (several are due in one turn on a busy machine).
        if (paused_sent && memcmp(shown.data(), picture, shown.size()) == 0) return;
        memcpy(shown.data(), picture, shown.size());
        paused_sent = true;
        if (show_paused) show_paused(shown.data());
        return;
    }
    memcpy(shown.data(), picture, shown.size());
    paused_sent = false;
    ++frames;
    gif.add(picture);
}
