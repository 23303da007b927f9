// Every file the program writes (pictures, region tables, step scripts):
// written to a temporary file beside its name in large blocks, synced to the
// disk once, checked, then put in the name's place at once, and the folder
// synced so that the new name stays. A failure at any point leaves the old
// file as it was and no temporary file behind, and says why in words a user
// can act on ("the disk is full").
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pixtarel {

// The reason, as the end of a sentence ("the disk is full"), in the bytes
// of the names it quotes; error() is the system's errno.
class WriteError : public std::runtime_error {
public:
    WriteError(int error, const std::string &reason) : std::runtime_error(reason), error_(error) {}
    int error() const { return error_; }

private:
    int error_;
};

class SafeFile {
public:
    // Begins the file to be put at path, the name's bytes; a name that is
    // a symbolic link replaces the file it points to. A new file gets the
    // replaced file's permissions, or the usual ones for a new file; an
    // executable one may also be run by its owner. Throws WriteError.
    explicit SafeFile(std::string path, bool executable = false);
    ~SafeFile(); // a file not put in place is removed
    SafeFile(const SafeFile &) = delete;
    SafeFile &operator=(const SafeFile &) = delete;

    // Throws WriteError; nothing more may be written then.
    void write(const void *data, std::size_t size);
    // The rest written and all of it on the disk. Throws WriteError.
    void sync();
    // Puts the synced file in place of the old. Throws WriteError.
    void replace();
    void commit()
    {
        sync();
        replace();
    }
    // Gives the file up: the temporary file is removed.
    void cancel();

private:
    void writeOut(const char *data, std::size_t size);
    [[noreturn]] void fail(int error);

    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    std::vector<char> buffer_;
};

// The whole file at once.
void writeSafely(const std::string &path, std::string_view bytes, bool executable = false);

// Tests: the disk takes `bytes` more bytes of the files written from now
// on, then is full, as a real disk would be (the write that crosses it is cut
// short, the next one fails); nullopt gives the disk back.
void fillDiskAfterForTests(std::optional<std::uint64_t> bytes);

// Why a file cannot be written, from errno: "the disk is full".
std::string writeReason(int error);

} // namespace pixtarel
