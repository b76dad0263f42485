/*
 * Builds time-stamped log-file names, picks a path no existing file has, and writes text to one
 * open file with each LF stored as CR LF; open closes any earlier file first.
 */
#include "app/LogFile.h"

#include <unistd.h>

std::string logFileName(std::time_t when) {
    std::tm local{};
    localtime_r(&when, &local);
    char name[128];
    const size_t n = std::strftime(name, sizeof name, "logfile_%Y-%m-%d_%H-%M-%S.txt", &local);
    return std::string(name, n);
}

std::string uniqueLogFilePath(const std::string& folder, std::time_t when) {
    const std::string name = logFileName(when);
    // The stem is the folder plus the name without its four-character ".txt", so a counter such as
    // "_2" goes before the extension.
    const std::string stem = folder + "/" + name.substr(0, name.size() - 4);
    std::string path = stem + ".txt";
    for (int n = 2; ::access(path.c_str(), F_OK) == 0 && n < 1000; ++n)
        path = stem + "_" + std::to_string(n) + ".txt";
    return path;
}

bool TLogFile::open(const std::string& path) {
    close();
    file_ = std::fopen(path.c_str(), "wb");
    if (file_)
        path_ = path;
    return file_ != nullptr;
}

void TLogFile::write(std::string_view text) {
    if (!file_)
        return;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // Each run before an LF is written without the LF, then CR LF; text after the last LF,
            // or all of it when there is none, is written at the end.
            std::fwrite(text.data() + start, 1, i - start, file_);
            std::fwrite("\r\n", 1, 2, file_);
            start = i + 1;
        }
    }
    std::fwrite(text.data() + start, 1, text.size() - start, file_);
}

void TLogFile::flush() {
    if (file_)
        std::fflush(file_);
}

void TLogFile::close() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    path_.clear();
}
