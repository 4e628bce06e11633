/*
 * Writes a file through a temporary in the target's own folder, so that the target holds its old
 * content until the new one is complete. A caller goes through open(), writes to the stream and
 * then calls commit(), which flushes, closes and renames. A failed commit() and the destructor
 * both end in discard(), which removes the temporary. check_writable() gives an early answer
 * without creating anything.
 */
#include "kelvo_run/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

std::string cannot_write(const std::string& target, const char* reason) {
    return "cannot write " + target + ": " + reason;
}

std::string folder_of(const std::string& target) {
    const std::string folder = fs::path(target).parent_path().string();
    // A bare name such as "a.png" has an empty parent, which stands for the working folder.
    return folder.empty() ? "." : folder;
}

// A target that names a folder (or ends in a slash) can never become a file.
bool names_folder(const std::string& target) {
    std::error_code ec;
    return target.empty() || target.back() == '/' || fs::is_directory(target, ec);
}

}  // namespace

bool check_writable(const std::string& target, std::string& error) {
    if (names_folder(target)) {
        error = cannot_write(target, strerror(EISDIR));
        return false;
    }
    // Creating and renaming need write and search permission on the folder, not on an existing
    // target.
    if (access(folder_of(target).c_str(), W_OK | X_OK) != 0) {
        error = cannot_write(target, strerror(errno));
        return false;
    }
    return true;
}

OutputFile::~OutputFile() {
    discard();
}

bool OutputFile::open(const std::string& path, std::string& error) {
    // Opening again drops a temporary that was never committed.
    discard();
    if (names_folder(path)) {
        error = cannot_write(path, strerror(EISDIR));
        return false;
    }
    target = path;
    // Cut short, so that a target whose name is near the longest a folder takes still gets
    // a temporary.
    const std::string name = fs::path(path).filename().string().substr(0, 64);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = (fs::path(folder_of(path)) /
                     ("." + name + ".tmp" + std::to_string(getpid()) + "_" +
                      std::to_string(attempt)))
                        .string();
        // The mode is filtered by the umask, as for any new file.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            stream = fdopen(fd, "wb");
            if (stream) return true;
            ::close(fd);
            unlink(temporary.c_str());
            break;
        }
        // O_EXCL makes a name already taken fail with EEXIST, and only then is the next number
        // worth trying.
        if (errno != EEXIST) break;
    }
    error = cannot_write(path, strerror(errno));
    temporary.clear();
    return false;
}

bool OutputFile::commit(std::string& error) {
    if (!stream) {
        error = cannot_write(target, "not open");
        return false;
    }
    const bool flushed = fflush(stream) == 0 && !ferror(stream);
    // fclose() below may overwrite errno, so the reason for a failed flush is kept.
    const int saved = errno;
    const bool closed = fclose(stream) == 0;
    stream = nullptr;
    if (!flushed || !closed) {
        error = cannot_write(target, strerror(flushed ? errno : saved));
        discard();
        return false;
    }
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        error = cannot_write(target, strerror(errno));
        discard();
        return false;
    }
    // An empty name tells discard() that nothing is left to remove.
    temporary.clear();
    return true;
}

void OutputFile::discard() {
    if (stream) fclose(stream);
    stream = nullptr;
    if (!temporary.empty()) unlink(temporary.c_str());
    temporary.clear();
}
