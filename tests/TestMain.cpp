// The main function of every test program: GoogleTest, with the user's
// folders made private. Each test gets an empty XDG_CONFIG_HOME,
// XDG_STATE_HOME and XDG_DATA_HOME of its own, so no test reads or changes the
// settings, log files or data of the person running it, and no test sees what
// an earlier one remembered.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

namespace {

class PrivateUserFolders : public ::testing::EmptyTestEventListener {
public:
    PrivateUserFolders() {
        std::string pattern = (std::filesystem::temp_directory_path() / "tarvo-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr)
            root_ = pattern;
    }
    ~PrivateUserFolders() override {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }
    void OnTestStart(const ::testing::TestInfo&) override {
        if (root_.empty())
            return;
        const std::filesystem::path test = root_ / std::to_string(++count_);
        for (const auto& [variable, folder] : {std::pair{"XDG_CONFIG_HOME", "config"},
                                               std::pair{"XDG_STATE_HOME", "state"},
                                               std::pair{"XDG_DATA_HOME", "data"}}) {
            std::error_code ignored;
            std::filesystem::create_directories(test / folder, ignored);
            ::setenv(variable, (test / folder).c_str(), 1);
        }
        // Every test starts with write-all's question (the changes before
        // writing, a modal dialog) and its verify (read-back commands) turned
        // off, so that a test of something else drives write-all without a
        // dialog and sees exactly the commands write-all sends; the tests of
        // these two features turn them on.
        std::error_code ignored;
        std::filesystem::create_directories(test / "config" / "tarvo-programmer", ignored);
        std::ofstream(test / "config" / "tarvo-programmer" / "tarvo-programmer.conf")
            << "[writing]\nshowChanges=false\nverify=false\n";
    }

private:
    std::filesystem::path root_;
    int count_ = 0;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Owned by GoogleTest's listener list once appended.
    ::testing::UnitTest::GetInstance()->listeners().Append(new PrivateUserFolders);
    return RUN_ALL_TESTS();
}
