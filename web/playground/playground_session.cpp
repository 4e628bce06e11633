/*
 * Runs one script at a time on a device rebuilt for each run, turning display refreshes into
 * frames. Queued window events feed the next frame, and each finished framebuffer goes to the GIF
 * writer if one is open. The recording lives outside the per-run state, so it continues across a
 * change of script.
 */
#include "web/playground/playground_session.h"

#include "lua/lua_game_loader_emulator.h"

void PlaygroundSession::run(const std::string& script_path, double now_ms) {
    // The old game ends before the new one is loaded, as Escape would end it.
    state.reset();
    events.clear();
    state = std::make_unique<State>();
    Device* device = &state->device;
    LuaGameLoader::register_script(registrar_of(device->launcher), script_path);
    InputEvent start{};
    start.type = BUTTON_1;
    start.valid = true;
    device->launcher.update(start);
    // The count is dropped because exactly one frame runs below, whatever the pacer answers.
    if (now_ms >= 0) state->pacer.frames_due(now_ms);
    run_one_frame();
}

void PlaygroundSession::push_event(const WindowEvent& event) {
    if (running()) events.push_back(event);
}

int PlaygroundSession::refresh(double now_ms) {
    if (!running()) return 0;
    const int due = state->pacer.frames_due(now_ms);
    // When two frames are due, the first takes all queued events and the second gets none; when
    // none is due, the events stay queued.
    for (int n = 0; n < due; ++n) run_one_frame();
    return due;
}

std::string PlaygroundSession::game_name() const {
    if (!running() || state->device.launcher.entries().empty()) return "";
    return state->device.launcher.entries().front().name;
}

void PlaygroundSession::run_one_frame() {
    state->loop.run_frame(events);
    events.clear();
    ++frames;
    record(state->device.framebuffer);
}

void PlaygroundSession::record(const uint8_t* picture) {
    // At the cap further frames are dropped, but the writer stays open until stop_recording closes
    // it.
    if (!gif || recorded >= max_recorded) return;
    gif->add_frame(picture);
    ++recorded;
}

bool PlaygroundSession::start_recording(const std::string& path, std::string& error) {
    gif = std::make_unique<GifWriter>();
    recorded = 0;
    if (!gif->open(path, Device::WIDTH, Device::HEIGHT, 1, error)) {
        gif.reset();
        return false;
    }
    if (running() && frames > 0) record(state->device.framebuffer);
    return true;
}

bool PlaygroundSession::stop_recording(std::string& error) {
    if (!gif) return false;
    // Without a frame the writer is dropped unclosed, and its temporary file with it.
    const bool written = recorded > 0 && gif->close(error);
    gif.reset();
    recorded = 0;
    return written;
}
