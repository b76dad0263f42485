#include "config/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace config {

namespace {

std::atomic<unsigned> tempCounter{0};

constexpr std::string_view kMarker = ".tarvo-save-";

// The machine's name as it stands in a temporary name ("/" would make a
// path, "@" would end the name's own part).
const std::string& hostPart() {
    static const std::string host = [] {
        char name[256] = {};
        if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0')
            return std::string("localhost");
        std::string h = name;
        for (char& c : h)
            if (c == '/' || c == '@')
                c = '_';
        return h;
    }();
    return host;
}

// A name in the target's folder that no file has yet.
std::string tempNameFor(const std::string& dir, const std::string& base) {
    return dir + "/" + temporaryFileName(base, static_cast<long>(::getpid()), tempCounter++);
}

// Reads the decimal number that ends text (at least one digit); removes it
// from text. -1 when there is none or it is too long.
long takeNumberAtEnd(std::string_view& text) {
    std::size_t start = text.size();
    while (start > 0 && text[start - 1] >= '0' && text[start - 1] <= '9')
        --start;
    const std::string_view digits = text.substr(start);
    if (digits.empty() || digits.size() > 9)
        return -1;
    long n = 0;
    for (char d : digits)
        n = n * 10 + (d - '0');
    text.remove_suffix(digits.size());
    return n;
}

bool processAlive(long pid) {
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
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

std::string temporaryFileName(const std::string& base, long pid, unsigned counter) {
    return "." + base + std::string(kMarker) + std::to_string(pid) + "-" + std::to_string(counter) + "@" +
           hostPart();
}

long temporaryFileOwner(std::string_view name) {
    const std::size_t at = name.rfind('@');
    if (at == std::string_view::npos || name.substr(at + 1) != hostPart())
        return -1;
    std::string_view rest = name.substr(0, at);
    if (takeNumberAtEnd(rest) < 0 || !rest.ends_with('-'))
        return -1;
    rest.remove_suffix(1);
    const long pid = takeNumberAtEnd(rest);
    // A hidden name with the target's name before the marker.
    if (pid <= 0 || !rest.ends_with(kMarker) || rest.size() < kMarker.size() + 2 || rest[0] != '.')
        return -1;
    return pid;
}

void removeDeadLeftovers(const std::string& dir) {
    DIR* d = ::opendir(dir.c_str());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    const long self = static_cast<long>(::getpid());
    while (const dirent* e = ::readdir(d)) {
        const long owner = temporaryFileOwner(e->d_name);
        if (owner <= 0 || owner == self || processAlive(owner))
            continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            st.st_uid != ::geteuid())
            continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(d);
}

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

int writeFileAtomically(const std::string& givenPath, std::string_view bytes, WriteFunction write,
                        StepFunction beforeRename) {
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

    // First, as they may fill the disk this save needs.
    removeDeadLeftovers(dir);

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
    if (beforeRename)
        beforeRename();
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        ::unlink(temp.c_str());
        return SaveCannotWrite;
    }
    syncFolder(dir);
    return SaveOk;
}

} // namespace config
