#pragma once
// The log file: its name, and one open text file (text mode, LF stored as
// CR LF).

#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

// The log-file name for a local time: "logfile_%Y-%m-%d_%H-%M-%S.txt" (no
// quotes or blanks, so it can be typed and passed around as it is).
std::string logFileName(std::time_t when);
// The path of a new log file in `folder`: logFileName(when), or, when a file
// of that name is already there (a second file within the same second), the
// name with "_2", "_3", ... before ".txt". An earlier log is never emptied.
std::string uniqueLogFilePath(const std::string& folder, std::time_t when);

// One open text file or none. Writes are buffered; every LF is stored as CR LF.
class TLogFile {
public:
    TLogFile() = default;
    TLogFile(const TLogFile&) = delete;
    TLogFile& operator=(const TLogFile&) = delete;
    ~TLogFile() { close(); }

    // Creates (or empties) the file; false when it cannot be created.
    bool open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    const std::string& path() const { return path_; }
    void write(std::string_view text);
    void flush();
    void close();

private:
    std::FILE* file_ = nullptr;
    std::string path_;
};
