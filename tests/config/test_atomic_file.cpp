// Saving never loses the previous file: failures in every phase of the
// replacement, a read-only folder, a full disk and a save cut off mid-write.
#include "config/AtomicFile.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace config;

namespace {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

std::vector<std::string> entries(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            const std::string n = e->d_name;
            if (n != "." && n != "..")
                names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Runs fn in a child process and returns its exit status (fn's result), or
// -1 when it died by a signal.
int inChild(const std::function<int()>& fn) {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AtomicFile : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tarvo_saveXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        chmod(dir.c_str(), 0755);
        target = dir + "/config_0000042.xml";
        std::ofstream(target, std::ios::binary) << old;
        chmod(target.c_str(), 0640);
    }
    void TearDown() override {
        chmod(dir.c_str(), 0755);
        for (const auto& n : entries(dir))
            unlink((dir + "/" + n).c_str());
        rmdir(dir.c_str());
    }
    // The old file is untouched and nothing else was left in the folder.
    void expectOldFileAlone() {
        EXPECT_EQ(readAll(target), old);
        EXPECT_EQ(entries(dir), std::vector<std::string>{"config_0000042.xml"});
    }

    std::string dir, target;
    const std::string old = "<wurzelQUILLON>old</wurzelQUILLON>\n";
    const std::string fresh = std::string(20000, 'n') + "\n";
};

// Writes half of what it is asked for, then fails as a full disk does.
ssize_t failHalfWay(int fd, const void* data, std::size_t size) {
    if (size > 1) {
        const ssize_t n = ::write(fd, data, size / 2);
        if (n > 0)
            return n;
    }
    errno = ENOSPC;
    return -1;
}

// Writes a part, then the process is killed.
ssize_t dieHalfWay(int fd, const void* data, std::size_t size) {
    (void)::write(fd, data, size / 2);
    raise(SIGKILL);
    return -1;
}

// Interrupted by a signal once, then writes in small pieces.
ssize_t interruptedThenSlow(int fd, const void* data, std::size_t size) {
    static bool interrupted = false;
    if (!interrupted) {
        interrupted = true;
        errno = EINTR;
        return -1;
    }
    return ::write(fd, data, std::min<std::size_t>(size, 7));
}

} // namespace

TEST_F(AtomicFile, ReplacesTheFileKeepingItsPermissions) {
    ASSERT_EQ(writeFileAtomically(target, fresh), SaveOk);
    EXPECT_EQ(readAll(target), fresh);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(dir), std::vector<std::string>{"config_0000042.xml"});
}

TEST_F(AtomicFile, NewFileGetsTheUsualPermissions) {
    const mode_t mask = umask(022);
    const std::string other = dir + "/new.xml";
    ASSERT_EQ(writeFileAtomically(other, ""), SaveOk);
    umask(mask);
    EXPECT_EQ(readAll(other), "");
    struct stat st {};
    ASSERT_EQ(stat(other.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
}

TEST_F(AtomicFile, ShortAndInterruptedWritesStillWriteEverything) {
    ASSERT_EQ(writeFileAtomically(target, fresh, &interruptedThenSlow), SaveOk);
    EXPECT_EQ(readAll(target), fresh);
}

TEST_F(AtomicFile, ALinkKeepsPointingAtTheReplacedFile) {
    const std::string link = dir + "/link.xml";
    ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(writeFileAtomically(link, fresh), SaveOk);
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(readAll(target), fresh);
    unlink(link.c_str());
}

TEST_F(AtomicFile, FailuresReportTheirCodeAndLeaveTheOldFile) {
    EXPECT_EQ(writeFileAtomically(dir + "/no/such/folder.xml", fresh), SaveCannotOpen);
    EXPECT_EQ(writeFileAtomically(dir, fresh), SaveCannotOpen); // a folder, not a file
    EXPECT_EQ(writeFileAtomically("", fresh), SaveCannotOpen);
    EXPECT_EQ(writeFileAtomically(target, fresh, &failHalfWay), SaveCannotWrite);
    expectOldFileAlone();
    EXPECT_STREQ(saveResultText(SaveCannotOpen), "Error: unable to open file for writing");
    EXPECT_STREQ(saveResultText(SaveCannotWrite), "Error: cannot write into file");
}

TEST_F(AtomicFile, ReadOnlyFolder) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
    // The super-user may write anywhere: the save then runs as nobody.
    const int result = inChild([&] {
        if (geteuid() == 0 && setuid(65534) != 0)
            return 99;
        return writeFileAtomically(target, fresh);
    });
    ASSERT_NE(result, 99) << "could not drop privileges";
    EXPECT_EQ(result, SaveCannotOpen);
    chmod(dir.c_str(), 0755);
    expectOldFileAlone();
}

TEST_F(AtomicFile, SaveKilledMidWriteLeavesNoTrace) {
    EXPECT_EQ(inChild([&] { return writeFileAtomically(target, fresh, &dieHalfWay); }), -1);
    expectOldFileAlone();
}

TEST_F(AtomicFile, FullDisk) {
    // A small file system of its own: a tmpfs in a private mount namespace
    // (as the super-user, or in a user namespace where the system allows it).
    const int result = inChild([&] {
        int flags = CLONE_NEWNS;
        if (geteuid() != 0)
            flags |= CLONE_NEWUSER;
        if (unshare(flags) != 0)
            return 77;
        if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return 77;
        if (mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") != 0)
            return 77;
        {
            std::ofstream out(target, std::ios::binary);
            out << old;
        }
        // Fill the rest of the file system.
        {
            const int fd = ::open((dir + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
            const std::string block(4096, 'x');
            while (::write(fd, block.data(), block.size()) > 0) {
            }
            ::close(fd);
        }
        const int code = writeFileAtomically(target, fresh);
        if (readAll(target) != old)
            return 50;
        unlink((dir + "/filler").c_str());
        if (entries(dir) != std::vector<std::string>{"config_0000042.xml"})
            return 51;
        // With room again the same save succeeds.
        if (writeFileAtomically(target, fresh) != SaveOk || readAll(target) != fresh)
            return 52;
        return code;
    });
    if (result == 77)
        GTEST_SKIP() << "cannot mount a small tmpfs here (no mount namespace for this user)";
    EXPECT_NE(result, 50) << "old file changed";
    EXPECT_NE(result, 51) << "partial file left behind";
    EXPECT_NE(result, 52) << "save after freeing space failed";
    EXPECT_EQ(result, SaveCannotWrite);
    expectOldFileAlone(); // the tmpfs was private to the child
}

namespace {

// The id of a process that has ended (and was waited for).
pid_t deadPid() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace

TEST(AtomicFileNames, OwnerIsReadBackOnlyFromThisProgramsNamesOnThisMachine) {
    const std::string mine = temporaryFileName("config_0000042.xml", 4321, 7);
    EXPECT_EQ(mine.rfind(".config_0000042.xml.", 0), 0u) << mine;
    EXPECT_EQ(temporaryFileOwner(mine), 4321);
    EXPECT_EQ(temporaryFileOwner(temporaryFileName("a.b-1-2@x", 99, 0)), 99);
    const std::string host = mine.substr(mine.rfind('@'));
    for (const std::string& other : {
             mine.substr(1),                                 // not hidden
             mine.substr(0, mine.rfind('@')) + "@elsewhere", // another machine's
             ".config.xml.tarvo-save--7" + host,             // no process
             ".config.xml.tarvo-save-0-7" + host,            // no process
             ".config.xml.tarvo-save-12345678901-7" + host,  // no process id
             ".config.xml.tarvo-save-12" + host,             // no counter
             ".tarvo-save-12-7" + host,                      // no file name
             std::string(".config.xml.tmp12-7"),             // another program's
         }) {
        EXPECT_EQ(temporaryFileOwner(other), -1) << other;
    }
}

// A save killed between flushing and renaming leaves its complete temporary
// file; the next save into the folder removes it and nothing else.
TEST_F(AtomicFile, NextSaveRemovesLeftoversOfDeadSavesOnly) {
    EXPECT_EQ(inChild([&] { return writeFileAtomically(target, fresh, nullptr, [] { raise(SIGKILL); }); }),
              -1);
    EXPECT_EQ(readAll(target), old);
    std::vector<std::string> names = entries(dir);
    ASSERT_EQ(names.size(), 2u);
    const std::string leftover = names[0] == "config_0000042.xml" ? names[1] : names[0];
    EXPECT_EQ(leftover[0], '.');
    EXPECT_GT(temporaryFileOwner(leftover), 0);
    EXPECT_EQ(readAll(dir + "/" + leftover), fresh);

    // Names that stay: a save of this process in progress, another
    // machine's, another program's, a folder, a link and another user's file.
    const pid_t dead = deadPid();
    const std::string live = temporaryFileName("x.xml", getpid(), 0);
    const std::string remote = temporaryFileName("x.xml", dead, 1);
    const std::string elsewhere = remote.substr(0, remote.rfind('@')) + "@elsewhere";
    const std::string folder = temporaryFileName("x.xml", dead, 2);
    const std::string link = temporaryFileName("x.xml", dead, 3);
    const std::string foreign = temporaryFileName("x.xml", dead, 4);
    for (const std::string& n :
         {live, elsewhere, foreign, std::string(".x.xml.tmp1-0"), std::string("notes.txt")})
        std::ofstream(dir + "/" + n) << "keep";
    const bool otherUsers = chown((dir + "/" + foreign).c_str(), 65534, 65534) == 0; // as the super-user
    ASSERT_EQ(mkdir((dir + "/" + folder).c_str(), 0755), 0);
    ASSERT_EQ(symlink("notes.txt", (dir + "/" + link).c_str()), 0);
    // Another dead save's file, as a save of another file leaves it.
    const std::string dead2 = temporaryFileName("y.xml", dead, 5);
    std::ofstream(dir + "/" + dead2) << "gone";

    ASSERT_EQ(writeFileAtomically(dir + "/other.xml", fresh), SaveOk);
    names = entries(dir);
    std::vector<std::string> wanted = {"config_0000042.xml", "other.xml", live, elsewhere, folder, link,
                                       ".x.xml.tmp1-0",      "notes.txt"};
    if (otherUsers)
        wanted.push_back(foreign);
    std::sort(wanted.begin(), wanted.end());
    EXPECT_EQ(names, wanted);
    EXPECT_EQ(readAll(dir + "/notes.txt"), "keep");
    rmdir((dir + "/" + folder).c_str());
}
