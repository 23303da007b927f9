// Fuzz target for Copy as Command's line and Save Steps' script: a file name
// and a name to save as, of any bytes, from the input (cut at its first NUL),
// a document opened from that name with a seeded noise step, a filter and a
// threshold; /bin/sh runs the line and the script with only a stand-in
// pixtarel-batch on the PATH. The stand-in must get exactly the intended
// words, and the shell must print nothing (no other command ran).
#include "core/FileName.h"
#include "document/BatchLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string folder;

bool runHere(const std::function<void(pixtarel::Progress &)> &work, bool)
{
    pixtarel::Progress progress;
    work(progress);
    return true;
}

// The words /bin/sh handed the stand-in, ended by NULs.
std::string runShell(const std::vector<std::string> &arguments)
{
    const std::string received = folder + "/arguments";
    ::unlink(received.c_str());
    int output[2];
    if (::pipe(output) != 0)
        std::abort();
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], 1);
        ::dup2(output[1], 2);
        ::close(output[0]);
        std::vector<char *> argv{const_cast<char *>("/bin/sh")};
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        const std::string path = "PATH=" + folder, to = "ARGUMENTS=" + received;
        char *environment[] = {const_cast<char *>(path.c_str()), const_cast<char *>(to.c_str()), nullptr};
        ::execve("/bin/sh", argv.data(), environment);
        ::_exit(127);
    }
    ::close(output[1]);
    std::string printed;
    char buffer[4096];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) > 0;)
        printed.append(buffer, static_cast<std::size_t>(got));
    ::close(output[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!printed.empty() || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "the shell printed: %s\n", printed.c_str());
        std::abort();
    }
    std::ifstream in(received, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    char name[] = "/tmp/pixtarel-line-fuzz-XXXXXX";
    folder = ::mkdtemp(name);
    std::ofstream stand(folder + "/pixtarel-batch");
    stand << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$ARGUMENTS\"\n";
    stand.close();
    ::chmod((folder + "/pixtarel-batch").c_str(), 0700);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char *>(data), size);
    const std::size_t cut = input.find('\0');
    const std::string name = input.substr(0, cut);
    const std::string saveAs = cut == std::string::npos ? "out.bmp" : input.substr(cut + 1, input.find('\0', cut + 1) - cut - 1);
    if (name.empty() || saveAs.empty() || name.size() > 8000 || saveAs.size() > 8000)
        return 0;
    const auto text = [](const std::string &bytes) { return QString::fromStdU16String(pixtarel::nameText(bytes)); };

    pixtarel::Document document;
    document.noiseSeed = [size] { return static_cast<std::uint32_t>(size); };
    document.freeMemory = [] { return UINT64_MAX; };
    document.open(text(name), [] { return pixtarel::OpenedPicture(pixtarel::PixelRows(2, 2)); });
    document.run(pixtarel::command(pixtarel::CommandId::AddNoise), pixtarel::Typed::of(1), runHere);
    document.run(pixtarel::command(pixtarel::CommandId::Median), {}, runHere);
    document.run(pixtarel::command(pixtarel::CommandId::Threshold), pixtarel::Typed::of(static_cast<int>(size)), runHere);

    std::string intended;
    const QStringList arguments = pixtarel::batchArguments(document, text(saveAs));
    for (const QString &word : arguments)
        intended += pixtarel::nameBytes(word.toStdU16String()) + '\0';
    const QString line = pixtarel::shellLine(QStringList{QStringLiteral("pixtarel-batch")} + arguments);
    if (runShell({"-c", line.toUtf8().toStdString()}) != intended)
        std::abort();
    {
        std::ofstream script(folder + "/steps.sh", std::ios::binary | std::ios::trunc);
        script << pixtarel::batchScript(document, text(saveAs)).toUtf8().toStdString();
    }
    if (runShell({folder + "/steps.sh"}) != intended)
        std::abort();
    return 0;
}
