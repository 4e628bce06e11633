#pragma once
#include <cstdio>
#include <string>

// A file that appears whole or not at all: written under a temporary name beside the target
// and renamed onto it by commit(); dropped if never committed.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();

    // False, with "cannot write PATH: reason" in `error`, when the target's folder does not
    // take a new file or the target is a folder.
    bool open(const std::string& target, std::string& error);
    FILE* file() const { return stream; }
    // Closes the temporary and renames it onto the target.
    bool commit(std::string& error);
    void discard();

    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

private:
    std::string target;
    std::string temporary;
    FILE* stream = nullptr;
};

// Whether a file could be written at `target` now, with the same message open() would give.
bool check_writable(const std::string& target, std::string& error);
