// The one writer of every file the program writes: a full disk, a missing
// folder or a refused permission leave the old file as it was and no
// temporary file behind, and say why.
#include "core/SafeFile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace pixtarel {
namespace {

// A fresh folder for one test, removed with everything in it when the test ends. Nothing else
// writes there, so a leftover temporary file shows up in entries().
class Folder {
public:
    Folder()
    {
        // mkdtemp writes the chosen name over the X's, so this must be an array of its own and not
        // a pointer to a literal.
        char name[] = "/tmp/safe-file-XXXXXX";
        path_ = ::mkdtemp(name);
    }
    ~Folder() { std::system(("rm -rf '" + path_ + "'").c_str()); }
    std::string operator/(const std::string &name) const { return path_ + "/" + name; }
    const std::string &path() const { return path_; }

    // A folder that can't be opened gives an empty set. The set makes comparisons independent of
    // the order readdir returns.
    std::set<std::string> entries() const
    {
        std::set<std::string> names;
        if (DIR *dir = ::opendir(path_.c_str())) {
            while (const dirent *entry = ::readdir(dir))
                if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..")
                    names.insert(entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

private:
    std::string path_;
};

// A file that can't be opened reads as empty, so for an empty file only entries() proves that it
// exists.
std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The i / 251 term keeps the bytes from repeating every 256: byte 0 is 0, while byte 256 is 1792 +
// 1, which is 1 modulo 256. A lost or shifted block therefore changes the contents. The whole
// pattern repeats only after 64256 bytes.
std::string pattern(std::size_t size)
{
    std::string bytes(size, ' ');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    return bytes;
}

// Lifts the limit at the end of its scope, also when an exception leaves it, so that it can't
// reach a later round or test.
struct DiskFull {
    explicit DiskFull(std::uint64_t bytes) { fillDiskAfterForTests(bytes); }
    ~DiskFull() { fillDiskAfterForTests(std::nullopt); }
};

TEST(SafeFile, WritesAnySizeWhole)
{
    Folder folder;
    for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{4095}, std::size_t{1} << 20,
                                   (std::size_t{5} << 20) + 3}) {
        SCOPED_TRACE(size);
        const std::string bytes = pattern(size);
        struct Schedule { const char *why; std::size_t first; std::size_t (*next)(std::size_t); };
        const Schedule schedules[] = {
            {"pieces of every size, as the encoders write", 1, [](std::size_t piece) { return piece * 3 % 70001 + 1; }},
            {"blocks of a megabyte and more, as the bitmap writer writes", (std::size_t{1} << 20) + 54,
             [](std::size_t) { return (std::size_t{1} << 20) + 777; }},
        };
        for (const Schedule &schedule : schedules) {
            SCOPED_TRACE(schedule.why);
            SafeFile file(folder / "out");
            // The position moves by the piece just written before the next piece is chosen, and
            // min cuts the last one. With 4095 bytes the first schedule writes 1, 4, 13, 40, 121,
            // 364 and 1093, then 2459 in place of 3280. With size 0 nothing is written, and commit
            // alone must make the file.
            for (std::size_t at = 0, piece = schedule.first; at < size; at += piece, piece = schedule.next(piece))
                file.write(bytes.data() + at, std::min(piece, size - at));
            file.commit();
            EXPECT_EQ(contents(folder / "out"), bytes);
            EXPECT_EQ(folder.entries(), std::set<std::string>{"out"});
        }
    }
}

// The disk fills at every point of the file: the write that crosses it, the
// block after, the last bytes written at sync.
TEST(SafeFile, AFullDiskKeepsTheOldFileAndSaysSo)
{
    Folder folder;
    const std::string old = "the old table\n";
    writeSafely(folder / "table.csv", old);
    // Each room is less than the 4205937 bytes written below, so no round may succeed.
    for (const std::uint64_t room : {std::uint64_t{0}, std::uint64_t{8192}, std::uint64_t{11632},
                                     std::uint64_t{1} << 20, (std::uint64_t{3} << 20) + 5}) {
        SCOPED_TRACE(room);
        // It needs a name: an unnamed object would be destroyed at the semicolon and lift the
        // limit before the write.
        const DiskFull full(room);
        try {
            writeSafely(folder / "table.csv", pattern((std::size_t{4} << 20) + 11633));
            ADD_FAILURE() << "the write succeeded";
        } catch (const WriteError &error) {
            EXPECT_EQ(error.error(), ENOSPC);
            EXPECT_STREQ(error.what(), "the disk is full");
        }
        EXPECT_EQ(contents(folder / "table.csv"), old);
        EXPECT_EQ(folder.entries(), std::set<std::string>{"table.csv"});
    }
}

TEST(SafeFile, KeepsThePermissionsOfTheFileItReplaces)
{
    Folder folder;
    writeSafely(folder / "shared", "a");
    ASSERT_EQ(::chmod((folder / "shared").c_str(), 0640), 0);
    writeSafely(folder / "shared", "b");
    struct stat status {};
    ASSERT_EQ(::stat((folder / "shared").c_str(), &status), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    writeSafely(folder / "steps.sh", "#!/bin/sh\n", true);
    ASSERT_EQ(::stat((folder / "steps.sh").c_str(), &status), 0);
    EXPECT_TRUE(status.st_mode & S_IXUSR);

    // A link keeps pointing at the file, which gets the new bytes.
    ASSERT_EQ(::symlink((folder / "shared").c_str(), (folder / "link").c_str()), 0);
    writeSafely(folder / "link", "c");
    EXPECT_EQ(contents(folder / "shared"), "c");
    struct stat link {};
    // stat would follow the link and describe its target, so only lstat can tell that the link is
    // still one.
    ASSERT_EQ(::lstat((folder / "link").c_str(), &link), 0);
    EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST(SafeFile, RefusalsNameTheirCause)
{
    Folder folder;
    ASSERT_EQ(::mkdir((folder / "in-the-way").c_str(), 0755), 0);
    writeSafely(folder / "file", "x");
    struct Case {
        std::string path, reason;
    };
    // The parent is missing, the parent is a file, and the target itself is a folder.
    for (const Case &c : {Case{folder / "missing/out.csv", "the folder \"missing\" does not exist"},
                          Case{folder / "file/out.csv", "\"file\" is not a folder"},
                          Case{folder / "in-the-way", "a folder of that name is in the way"}}) {
        SCOPED_TRACE(c.path);
        try {
            writeSafely(c.path, "x");
            ADD_FAILURE() << "the write succeeded";
        } catch (const WriteError &error) {
            EXPECT_EQ(error.what(), c.reason);
        }
    }
    EXPECT_EQ(folder.entries(), (std::set<std::string>{"file", "in-the-way"}));
}

// A real file system that fills up, where this system lets a test mount one
// (in a mount namespace of its own, so nothing is left mounted).
TEST(SafeFile, ARealFullFileSystem)
{
    Folder folder;
    const std::string old = pattern(1000);
    writeSafely(folder / "table.csv", old);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Mounts may be shared between namespaces, so they are made private before the tmpfs is
        // mounted; otherwise it could appear outside the child too. Exit code 77 tells the parent
        // to skip.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0)
            ::_exit(77);
        // The mount hides the table written before the fork, so the old file is written again
        // inside it. Its 1000 bytes fit in the 64k, and the 200000 below can't.
        writeSafely(folder / "table.csv", old);
        try {
            writeSafely(folder / "table.csv", pattern(200000));
            ::_exit(1);
        } catch (const WriteError &error) {
            // The child leaves through _exit, which runs no destructors, so only the parent
            // removes the folder. Code 1 means that the write succeeded, 2 that the error or the
            // files left were wrong.
            const bool kept = contents(folder / "table.csv") == old && folder.entries().size() == 1;
            ::_exit(error.error() == ENOSPC && std::string(error.what()) == "the disk is full" && kept ? 0 : 2);
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "this system lets no test mount a file system";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
} // namespace pixtarel
