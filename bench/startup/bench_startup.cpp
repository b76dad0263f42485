// Start-up time and resident memory of the program as ratios to a bare Qt
// window (startup_bare_window: a QMainWindow with a two-page QTabWidget of the
// same size).
//
// Both programs run in turns on one display: pairs of starts, the order within
// a pair alternating, after one discarded start of each to fill the page cache.
// A start is measured from just before the process is spawned to the moment
// its first window has been exposed and painted, which the program reports
// through its start-up probe (TARVO_STARTUP_PROBE, app/StartupProbe.h). The
// resident memory (VmRSS of /proc/PID/status) is read a settle time (0.3 s)
// later, then the process is killed. The CPU time of the process up to the
// report is read as well (the scheduler's counters of all its threads): it
// shows the program's own share of a start-up and is less disturbed by other
// load on the machine than the start-up time. The report gives the medians of
// both programs and the median of the per-pair ratios.
//
// Display: a private Xvfb server when Xvfb is installed (the program then
// runs on the xcb platform as on a desktop), otherwise Qt's offscreen
// platform. The report says which.
//
//   bench_startup [--pairs N] [--settle-ms MS] [--platform xvfb|offscreen]
//                 [--program PATH] [--bare PATH] [-- PROGRAM ARGUMENTS...]
//
// The program's arguments default to EN (Lumo view, English texts). Options
// of Google Benchmark (--benchmark_...), which ./bench.sh passes to every
// benchmark, are ignored.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

long long monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

void sleepUntil(long long ns) {
    timespec at{};
    at.tv_sec = static_cast<time_t>(ns / 1000000000LL);
    at.tv_nsec = static_cast<long>(ns % 1000000000LL);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
}

std::string readFile(const std::string& path) {
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "r")) {
        char buf[4096];
        size_t n = 0;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

// The value in kB of a line "Key:   123 kB" of /proc/PID/status, or -1.
long statusKb(const std::string& status, const char* key) {
    const std::string prefix = std::string(key) + ":";
    size_t at = status.find(prefix);
    if (at == std::string::npos)
        return -1;
    return std::strtol(status.c_str() + at + prefix.size(), nullptr, 10);
}

std::string loadAverage() {
    std::string text = readFile("/proc/loadavg");
    // "0.52 0.58 0.59 1/467 12345": the first three fields.
    size_t end = 0;
    for (int i = 0; i < 3 && end != std::string::npos; ++i)
        end = text.find(' ', end + 1);
    return text.substr(0, end);
}

double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Waits up to timeoutMs for a line on fd; returns it without the line end.
std::optional<std::string> readLine(int fd, int timeoutMs) {
    std::string line;
    const long long deadline = monotonicNs() + timeoutMs * 1000000LL;
    for (;;) {
        const long long left = (deadline - monotonicNs()) / 1000000LL;
        if (left <= 0)
            return std::nullopt;
        pollfd p{fd, POLLIN, 0};
        const int r = poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return std::nullopt;
        char c = 0;
        const ssize_t n = read(fd, &c, 1);
        if (n <= 0)
            return std::nullopt; // closed: the process ended
        if (c == '\n')
            return line;
        line.push_back(c);
    }
}

// CPU time (ms) that all threads of the process have run so far, from the
// scheduler's nanosecond counters (the first field of each schedstat).
double cpuMs(pid_t pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    double ns = 0;
    if (DIR* dir = opendir(tasks.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            if (entry->d_name[0] == '.')
                continue;
            ns += std::strtod(readFile(tasks + "/" + entry->d_name + "/schedstat").c_str(), nullptr);
        }
        closedir(dir);
    }
    return ns / 1e6;
}

struct Sample {
    double startupMs = 0;
    double cpuMs = 0; // CPU time of the process until the expose was reported
    double rssMiB = 0, anonMiB = 0, fileMiB = 0, shmemMiB = 0;
    std::string size;
};

struct Options {
    int pairs = 21;
    int settleMs = 300;
    std::string platform; // "xvfb" or "offscreen"; empty: xvfb when installed
    std::string program;
    std::string bare;
    std::vector<std::string> programArgs{"EN"};
};

class Runner {
public:
    Runner(std::vector<std::string> env, std::string workDir, int settleMs)
        : env_(std::move(env)), workDir_(std::move(workDir)), settleMs_(settleMs) {}

    // One start of `argv[0]`; nullopt (with the reason on stderr) when the
    // process ended or did not report within 30 s.
    std::optional<Sample> run(const std::vector<std::string>& argv, const char* tag) {
        int probe[2];
        if (pipe2(probe, O_CLOEXEC) != 0)
            return std::nullopt;
        const std::string errFile = workDir_ + "/" + tag + ".stderr";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, probe[1], 3);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addchdir_np(&actions, workDir_.c_str());

        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        std::vector<char*> envp;
        for (const std::string& e : env_)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);

        pid_t pid = 0;
        const long long start = monotonicNs();
        const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        close(probe[1]);
        if (rc != 0) {
            std::fprintf(stderr, "cannot start %s: %s\n", args[0], std::strerror(rc));
            close(probe[0]);
            return std::nullopt;
        }

        std::optional<Sample> sample;
        const std::optional<std::string> line = readLine(probe[0], 30000);
        long long exposed = 0;
        char size[32] = "";
        if (line && std::sscanf(line->c_str(), "exposed %lld %31s", &exposed, size) == 2) {
            const double cpu = cpuMs(pid);
            sleepUntil(exposed + settleMs_ * 1000000LL);
            const std::string status = readFile("/proc/" + std::to_string(pid) + "/status");
            if (statusKb(status, "VmRSS") > 0) {
                sample = Sample{};
                sample->startupMs = static_cast<double>(exposed - start) / 1e6;
                sample->cpuMs = cpu;
                sample->rssMiB = statusKb(status, "VmRSS") / 1024.0;
                sample->anonMiB = statusKb(status, "RssAnon") / 1024.0;
                sample->fileMiB = statusKb(status, "RssFile") / 1024.0;
                sample->shmemMiB = statusKb(status, "RssShmem") / 1024.0;
                sample->size = size;
            }
        }
        close(probe[0]);
        kill(pid, SIGKILL);
        int wstatus = 0;
        waitpid(pid, &wstatus, 0);
        if (!sample) {
            std::fprintf(stderr, "%s did not report an exposed window; its error output:\n%s\n", args[0],
                         readFile(errFile).c_str());
        }
        return sample;
    }

private:
    std::vector<std::string> env_;
    std::string workDir_;
    int settleMs_;
};

// A private Xvfb server; its display name is empty when it did not start.
class XServer {
public:
    XServer() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        fcntl(ready[0], F_SETFD, FD_CLOEXEC);
        const std::string fd = std::to_string(ready[1]);
        // -displayfd: Xvfb takes the first display number that no other server
        // holds (by its lock file) and writes it once it accepts connections.
        std::vector<std::string> argv{"Xvfb", "-displayfd", fd, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"};
        std::vector<char*> args;
        for (const std::string& a : argv)
            args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int rc = posix_spawnp(&pid_, "Xvfb", &actions, nullptr, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        close(ready[1]);
        if (rc == 0) {
            if (std::optional<std::string> number = readLine(ready[0], 10000); number && !number->empty())
                display_ = ":" + *number;
        } else {
            pid_ = 0;
        }
        close(ready[0]);
    }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = 0;
    std::string display_;
};

bool onPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t begin = 0;
    while (begin <= dirs.size()) {
        size_t end = dirs.find(':', begin);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string file = dirs.substr(begin, end - begin) + "/" + name;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        begin = end + 1;
    }
    return false;
}

std::string ownFolder() {
    char buf[4096];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    std::string path(buf, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/'));
}

std::optional<Options> parseOptions(int argc, char** argv) {
    Options o;
    o.program = ownFolder() + "/tarvo-programmer";
    o.bare = ownFolder() + "/startup_bare_window";
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc)
                return std::nullopt;
            return std::string(argv[++i]);
        };
        std::optional<std::string> v;
        if (a.rfind("--benchmark_", 0) == 0)
            continue;
        if (a == "--") {
            o.programArgs.assign(argv + i + 1, argv + argc);
            break;
        }
        if (a == "--pairs" && (v = value()))
            o.pairs = std::max(1, std::atoi(v->c_str()));
        else if (a == "--settle-ms" && (v = value()))
            o.settleMs = std::max(0, std::atoi(v->c_str()));
        else if (a == "--platform" && (v = value()) && (*v == "xvfb" || *v == "offscreen"))
            o.platform = *v;
        else if (a == "--program" && (v = value()))
            o.program = *v;
        else if (a == "--bare" && (v = value()))
            o.bare = *v;
        else {
            std::fprintf(stderr,
                         "usage: bench_startup [--pairs N] [--settle-ms MS] [--platform xvfb|offscreen]\n"
                         "                     [--program PATH] [--bare PATH] [-- PROGRAM ARGUMENTS...]\n");
            return std::nullopt;
        }
    }
    return o;
}

void printRow(const char* name, const std::vector<Sample>& prog, const std::vector<Sample>& bare,
              double Sample::*field, bool ratios) {
    std::vector<double> p, b, r;
    for (size_t i = 0; i < prog.size(); ++i) {
        p.push_back(prog[i].*field);
        b.push_back(bare[i].*field);
        r.push_back(bare[i].*field > 0 ? prog[i].*field / (bare[i].*field) : 0);
    }
    std::printf("%-22s %10.1f %10.1f", name, median(p), median(b));
    if (ratios) {
        std::printf(" %10.2f %7.2f-%.2f", median(r), *std::min_element(r.begin(), r.end()),
                    *std::max_element(r.begin(), r.end()));
    }
    std::printf("\n");
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<Options> options = parseOptions(argc, argv);
    if (!options)
        return 2;
    Options o = *options;
    // The programs run in a folder of their own: absolute paths.
    for (std::string* exe : {&o.program, &o.bare}) {
        char* absolute = realpath(exe->c_str(), nullptr);
        if (absolute == nullptr || access(absolute, X_OK) != 0) {
            std::fprintf(stderr, "bench_startup: %s is not built\n", exe->c_str());
            std::free(absolute);
            return 1;
        }
        *exe = absolute;
        std::free(absolute);
    }

    std::string platform = o.platform;
    if (platform.empty())
        platform = onPath("Xvfb") ? "xvfb" : "offscreen";
    std::optional<XServer> xserver;
    if (platform == "xvfb") {
        xserver.emplace();
        if (xserver->display().empty()) {
            std::fprintf(stderr, "bench_startup: Xvfb did not start\n");
            return 1;
        }
    }

    // The children's environment: this one without display settings, plus
    // the platform and the probe's descriptor.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        const std::string entry = *e;
        const std::string key = entry.substr(0, entry.find('='));
        if (key != "DISPLAY" && key != "WAYLAND_DISPLAY" && key != "QT_QPA_PLATFORM" &&
            key != "TARVO_STARTUP_PROBE")
            env.push_back(entry);
    }
    env.push_back("TARVO_STARTUP_PROBE=3");
    if (platform == "xvfb") {
        env.push_back("QT_QPA_PLATFORM=xcb");
        env.push_back("DISPLAY=" + xserver->display());
    } else {
        env.push_back("QT_QPA_PLATFORM=offscreen");
    }

    char workDir[] = "/tmp/bench_startup.XXXXXX";
    if (mkdtemp(workDir) == nullptr) {
        std::perror("bench_startup: mkdtemp");
        return 1;
    }
    Runner runner(env, workDir, o.settleMs);
    std::vector<std::string> programArgv{o.program};
    programArgv.insert(programArgv.end(), o.programArgs.begin(), o.programArgs.end());

    const std::string loadBefore = loadAverage();
    // One start of each first: fills the page cache, and the program's window
    // size becomes the bare window's.
    const std::optional<Sample> first = runner.run(programArgv, "program");
    if (!first)
        return 1;
    const std::vector<std::string> bareArgv{o.bare, first->size};
    if (!runner.run(bareArgv, "bare"))
        return 1;

    std::vector<Sample> prog, bare;
    for (int i = 0; i < o.pairs; ++i) {
        std::optional<Sample> a, b;
        if (i % 2 == 0) {
            a = runner.run(programArgv, "program");
            b = runner.run(bareArgv, "bare");
        } else {
            b = runner.run(bareArgv, "bare");
            a = runner.run(programArgv, "program");
        }
        if (!a || !b)
            return 1;
        prog.push_back(*a);
        bare.push_back(*b);
    }
    const std::string loadAfter = loadAverage();
    for (const char* tag : {"program", "bare"})
        unlink((std::string(workDir) + "/" + tag + ".stderr").c_str());
    rmdir(workDir);

    std::string arguments;
    for (const std::string& a : o.programArgs)
        arguments += (arguments.empty() ? "" : " ") + a;
    std::printf("Start-up of tarvo-programmer %s against the bare window, %d pairs in turns\n",
                arguments.c_str(), o.pairs);
    std::printf("display: %s; window %s (program) and %s (bare); memory read %d ms after the expose\n",
                platform == "xvfb" ? ("Xvfb " + xserver->display() + " 1920x1200x24, xcb platform").c_str()
                                   : "Qt offscreen platform",
                first->size.c_str(), bare.front().size.c_str(), o.settleMs);
    std::printf("load average before %s, after %s\n\n", loadBefore.c_str(), loadAfter.c_str());
    std::printf("%-22s %10s %10s %10s %12s\n", "median", "program", "bare", "ratio", "range");
    printRow("start-up (ms)", prog, bare, &Sample::startupMs, true);
    printRow("  CPU time (ms)", prog, bare, &Sample::cpuMs, true);
    printRow("VmRSS (MiB)", prog, bare, &Sample::rssMiB, true);
    printRow("  RssAnon (MiB)", prog, bare, &Sample::anonMiB, false);
    printRow("  RssFile (MiB)", prog, bare, &Sample::fileMiB, false);
    printRow("  RssShmem (MiB)", prog, bare, &Sample::shmemMiB, false);
    std::printf("\n(ratio: median of the per-pair ratios program/bare, range: their lowest and highest;\n"
                " goal at most 1.2 for start-up and VmRSS. CPU time: all threads of the process until\n"
                " the expose was reported, less disturbed by other load than the start-up time)\n");
    return 0;
}
