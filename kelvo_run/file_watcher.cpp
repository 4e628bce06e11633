/*
 * Decides when a watched file has a new version to take, from inotify events on its folder and
 * from comparing stat results. poll drains the events, which set `written` and `writer_open`, then
 * refreshes `seen` when something calls for it, and last compares it with `running`. Each event or
 * difference restarts `seen_since`, so a version is reported only after a quiet time. If inotify
 * is lacking or its watch is lost, the stat checks carry on alone.
 */
#include "kelvo_run/file_watcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "host/milliseconds_setting.h"

namespace {

constexpr uint32_t FOLDER_EVENTS = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE |
                                   IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

int64_t nanoseconds(const timespec& time) {
    return int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

}  // namespace

bool FileWatcher::Signature::operator==(const Signature& other) const {
    return exists == other.exists && device == other.device && inode == other.inode &&
           size == other.size && mtime_ns == other.mtime_ns && ctime_ns == other.ctime_ns;
}

FileWatcher::Waits FileWatcher::waits_from_text(const char* settle_while_open_ms,
                                                 const char* gone_after_ms) {
    Waits waits;
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    waits.settle_while_open =
        milliseconds_setting(settle_while_open_ms, duration_cast<milliseconds>(SETTLE_WHILE_OPEN));
    waits.gone_after = milliseconds_setting(gone_after_ms, duration_cast<milliseconds>(GONE_AFTER));
    return waits;
}

FileWatcher::Waits FileWatcher::waits_from_environment() {
    return waits_from_text(getenv("KELVO_RUN_SETTLE_WHILE_OPEN_MS"), getenv("KELVO_RUN_GONE_AFTER_MS"));
}

FileWatcher::FileWatcher(std::string path, Mode mode) : FileWatcher(std::move(path), mode, Waits()) {}

FileWatcher::FileWatcher(std::string path, Mode mode, Waits waits)
    : path_(std::move(path)), waits(waits) {
    // games/a.lua splits into games and a.lua; /a.lua needs a case of its own, as the text before
    // its slash is empty.
    const size_t slash = path_.rfind('/');
    std::string folder;
    if (slash == std::string::npos) {
        folder = ".";
        name = path_;
    } else {
        folder = slash == 0 ? "/" : path_.substr(0, slash);
        name = path_.substr(slash + 1);
    }
#if defined(__EMSCRIPTEN__)
    // The browser's file system has no inotify: the checks of the file alone see a change.
    mode = Mode::POLL_ONLY;
#endif
    if (mode == Mode::INOTIFY_AND_POLL) {
        inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (inotify_fd >= 0 && inotify_add_watch(inotify_fd, folder.c_str(), FOLDER_EVENTS) < 0) {
            close(inotify_fd);
            inotify_fd = -1;
        }
    }
    // Read after the watch is set, so a write between the two still leaves an event.
    running = seen = read_signature();
}

FileWatcher::~FileWatcher() {
    if (inotify_fd >= 0) close(inotify_fd);
}

FileWatcher::Signature FileWatcher::read_signature() const {
    Signature signature;
    struct stat info;
    // Anything but a regular file counts as absent, and absent signatures are all equal, so a
    // lasting absence is no new change.
    if (stat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return signature;
    signature.exists = true;
    signature.device = info.st_dev;
    signature.inode = info.st_ino;
    signature.size = uint64_t(info.st_size);
    signature.mtime_ns = nanoseconds(info.st_mtim);
    signature.ctime_ns = nanoseconds(info.st_ctim);
    return signature;
}

bool FileWatcher::drain_events() {
    bool concerned = false;
    alignas(inotify_event) char buffer[4096];
    while (inotify_fd >= 0) {
        const ssize_t length = read(inotify_fd, buffer, sizeof buffer);
        if (length <= 0) {
            if (length < 0 && errno == EINTR) continue;
            break;
        }
        for (ssize_t offset = 0; offset < length;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(buffer + offset);
            // `len` includes the padding after the name, so this step lands on the next event.
            offset += ssize_t(sizeof(inotify_event) + event->len);
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
                // The folder itself went away or moved: its watch no longer sees the path.
                close(inotify_fd);
                inotify_fd = -1;
                // No close event can arrive any more, and a writer left marked as open would
                // stretch later waits from 100 ms to 2 s by default.
                writer_open = false;
                return true;
            }
            if (event->mask & IN_Q_OVERFLOW) {
                // The kernel dropped events, perhaps about this file, so poll is made to look at
                // it.
                concerned = true;
                continue;
            }
            if (event->len == 0 || name != event->name) continue;
            concerned = true;
            if (event->mask & (IN_MODIFY | IN_CREATE)) {
                writer_open = true;
                written = true;
            }
            // A rename onto the name is taken like a closing writer, so the short wait applies.
            if (event->mask & (IN_CLOSE_WRITE | IN_MOVED_TO)) {
                writer_open = false;
                written = true;
            }
            if (event->mask & (IN_DELETE | IN_MOVED_FROM)) writer_open = false;
        }
    }
    return concerned;
}

FileWatcher::Change FileWatcher::poll(Clock::time_point now) {
    const bool event = drain_events();
    // While a new version settles it is looked at every call, so it is taken soon after.
    const bool pending = written || (seen.exists && seen != running);
    if (event || pending || !checked_once || now >= next_poll) {
        next_poll = now + POLL_INTERVAL;
        const Signature current = read_signature();
        // Every event restarts the wait, also a write that left size and times as they were.
        if (!checked_once || event || current != seen) seen_since = now;
        seen = current;
        // The first call starts `seen_since` on the caller's clock, which the constructor was not
        // given.
        checked_once = true;
    }

    if (!seen.exists) {
        // After one GONE this stays silent until a CHANGED clears the flag.
        if (gone_reported || now - seen_since < waits.gone_after) return Change::NONE;
        gone_reported = true;
        return Change::GONE;
    }
    if (!written && seen == running) return Change::NONE;
    // An editor that truncates before writing shows an empty file first.
    if (seen.size == 0) return Change::NONE;
    // With the default waits, a last change at 0 ms is reported from 100 ms on if the writer
    // closed the file, from 2000 ms on if not.
    if (now - seen_since < (writer_open ? waits.settle_while_open : SETTLE)) return Change::NONE;
    running = seen;
    written = false;
    gone_reported = false;
    return Change::CHANGED;
}
