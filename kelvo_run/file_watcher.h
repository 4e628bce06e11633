#pragma once
#include <chrono>
#include <cstdint>
#include <string>

// Watches one file for complete new versions. Editors save in three ways: in place (possibly
// in several writes), by deleting and writing back, or by writing a temporary and renaming it
// over the file; all three end in one CHANGED once the new version has settled. The parent
// folder is watched with inotify, so that a replaced file is still seen; the file's identity,
// size and times are also checked a few times a second, which covers file systems without
// inotify.
class FileWatcher {
public:
    using Clock = std::chrono::steady_clock;
    enum class Mode { INOTIFY_AND_POLL, POLL_ONLY };
    enum class Change { NONE, CHANGED, GONE };

    // A version is complete when it is not empty and nothing about it changed for this long.
    static constexpr Clock::duration SETTLE = std::chrono::milliseconds(100);
    // A file still open by its writer is taken only after this long without change.
    static constexpr Clock::duration SETTLE_WHILE_OPEN = std::chrono::seconds(2);
    // A file absent for this long is gone for good (an editor's delete and write-back is faster).
    static constexpr Clock::duration GONE_AFTER = std::chrono::seconds(1);
    static constexpr Clock::duration POLL_INTERVAL = std::chrono::milliseconds(200);

    // The two long waits, which a test can lengthen so that its own pauses never run into them.
    struct Waits {
        Clock::duration settle_while_open = SETTLE_WHILE_OPEN;
        Clock::duration gone_after = GONE_AFTER;
    };
    // The defaults, unless the environment variables KELVO_RUN_SETTLE_WHILE_OPEN_MS and
    // KELVO_RUN_GONE_AFTER_MS (whole milliseconds, more than 0) set others: settings for tests.
    static Waits waits_from_environment();
    // The same rule for given values of the two variables (nullptr when one is not set).
    static Waits waits_from_text(const char* settle_while_open_ms, const char* gone_after_ms);

    // The file as it is now is the version already running.
    explicit FileWatcher(std::string path, Mode mode = Mode::INOTIFY_AND_POLL);
    FileWatcher(std::string path, Mode mode, Waits waits);
    ~FileWatcher();

    // Called often (every frame). CHANGED once per new complete version; GONE once when the file
    // has stayed absent, and again only after it came back and went again.
    Change poll(Clock::time_point now);
    bool uses_inotify() const { return inotify_fd >= 0; }
    const std::string& path() const { return path_; }

    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

private:
    struct Signature {
        bool exists = false;
        uint64_t device = 0, inode = 0, size = 0;
        int64_t mtime_ns = 0, ctime_ns = 0;
        bool operator==(const Signature& other) const;
        bool operator!=(const Signature& other) const { return !(*this == other); }
    };

    Signature read_signature() const;
    // Reads the pending inotify events; true when one of them concerns the file.
    bool drain_events();

    std::string path_;
    Waits waits;
    std::string name;  // the file's name in its folder, as inotify reports it
    int inotify_fd = -1;
    Signature running;     // the version reported last (or present at the start)
    Signature seen;        // the version seen at the last check
    bool written = false;  // a write event came since the last CHANGED
    bool writer_open = false;
    bool gone_reported = false;
    bool checked_once = false;
    Clock::time_point seen_since;  // when `seen` last changed
    Clock::time_point absent_since;
    Clock::time_point next_poll;
};
