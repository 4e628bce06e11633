/*
 * Runs one script at a time on a fresh device; the frame count and the recording live outside that
 * device, so both carry on across runs.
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
    // The result is ignored: exactly one frame runs here, whatever the pacer counts as due.
    if (now_ms >= 0) state->pacer.frames_due(now_ms);
    run_one_frame();
}

void PlaygroundSession::push_event(const WindowEvent& event) {
    if (running()) events.push_back(event);
}

int PlaygroundSession::refresh(double now_ms) {
    if (!running()) return 0;
    const int due = state->pacer.frames_due(now_ms);
    for (int n = 0; n < due; ++n) run_one_frame();
    return due;
}

std::string PlaygroundSession::game_name() const {
    if (!running() || state->device.launcher.entries().empty()) return "";
    return state->device.launcher.entries().front().name;
}

void PlaygroundSession::run_one_frame() {
    state->loop.run_frame(events);
    // Cleared after every frame, so when refresh runs three, only the first sees the queued
    // events.
    events.clear();
    ++frames;
    gif.add(state->device.framebuffer);
}
