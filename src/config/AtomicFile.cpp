#include "config/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace config {

namespace {

std::atomic<unsigned> tempCounter{0};

// A name in the target's folder that no file has yet.
std::string tempNameFor(const std::string& dir, const std::string& base) {
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, ".tmp%ld-%u", static_cast<long>(::getpid()), tempCounter++);
    return dir + "/." + base + suffix;
}

bool writeAll(int fd, std::string_view bytes, WriteFunction write) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

void syncFolder(const std::string& dir) {
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace

const char* saveResultText(int code) {
    switch (code) {
    case SaveCannotOpen:
        return "Error: unable to open file for writing";
    case SaveCannotWrite:
        return "Error: cannot write into file";
    default:
        return "";
    }
}

int writeFileAtomically(const std::string& givenPath, std::string_view bytes, WriteFunction write) {
    if (!write)
        write = &::write;
    if (givenPath.empty())
        return SaveCannotOpen;

    // A link is followed so the file it names is replaced, not the link.
    std::string path = givenPath;
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            path = real;
            std::free(real);
        }
    }
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    if (base.empty())
        return SaveCannotOpen;

    // The replaced file keeps its permissions; a new one gets 0666 less the
    // umask, which open applies by itself.
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    if (replacing && S_ISDIR(st.st_mode))
        return SaveCannotOpen;

    // An unnamed file first: if the program dies while writing, nothing is
    // left in the folder; the complete file then gets a temporary name.
    // Where the file system (or a missing /proc) does not allow that, a
    // hidden temporary name is used from the start.
    std::string temp;
    int fd = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return SaveCannotOpen;
    auto fail = [&](int code) {
        ::close(fd);
        if (!temp.empty())
            ::unlink(temp.c_str());
        return code;
    };
    auto fill = [&] {
        if (!writeAll(fd, bytes, write))
            return false;
        if (replacing)
            ::fchmod(fd, st.st_mode & 07777);
        return ::fsync(fd) == 0;
    };
    if (fd >= 0) {
        if (!fill())
            return fail(SaveCannotWrite);
        char procPath[64];
        std::snprintf(procPath, sizeof procPath, "/proc/self/fd/%d", fd);
        bool linked = false;
        for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
            temp = tempNameFor(dir, base);
            if (::linkat(AT_FDCWD, procPath, AT_FDCWD, temp.c_str(), AT_SYMLINK_FOLLOW) == 0)
                linked = true;
            else if (errno != EEXIST)
                break;
        }
        if (!linked) {
            temp.clear();
            if (errno == ENOSPC || errno == EDQUOT || errno == EIO)
                return fail(SaveCannotWrite);
            ::close(fd);
            fd = -1;
        }
    }
    if (fd < 0) {
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            temp = tempNameFor(dir, base);
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST)
                return SaveCannotOpen;
        }
        if (fd < 0)
            return SaveCannotOpen;
        if (!fill())
            return fail(SaveCannotWrite);
    }
    if (::close(fd) != 0) {
        ::unlink(temp.c_str());
        return SaveCannotWrite;
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return SaveCannotWrite;
    }
    syncFolder(dir);
    return SaveOk;
}

} // namespace config
