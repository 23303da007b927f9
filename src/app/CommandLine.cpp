/*
 * Sorts the window program's arguments into one CommandLine value, and later passes the chosen
 * file to the form from inside the event loop. The scan runs left to right and returns at the
 * first argument that settles the outcome, so --help wins over a bad option after it but not over
 * one before it.
 */
#include "app/CommandLine.h"

#include "fileio/FileNames.h"
#include "shell/Unit1.h"

#include <QFileInfo>
#include <QTimer>

namespace pixtarel::app {

QString usage()
{
    return QStringLiteral(
        "Usage: pixtarel [OPTION] [FILE]\n"
        "Shows classic image-processing operations on one picture at a time.\n"
        "FILE, when given, is opened at start as File, Open would open it.\n"
        "\n"
        "Options:\n"
        "  --help       shows this help\n"
        "  --version    shows the version\n"
        "  --           ends the options: what follows is a FILE, even when it starts with '-'\n"
        "\n"
        "An argument that starts with '-' is a FILE when a file of that name exists,\n"
        "and otherwise an option. Qt takes no options from the command line.");
}

QString version()
{
    return QStringLiteral("pixtarel " PIXTAREL_VERSION);
}

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine line;
    bool optionsEnded = false;
    for (const QString &argument : arguments) {
        const bool looksLikeOption = !optionsEnded && argument.startsWith(QLatin1Char('-')) && argument != QLatin1String("-");
        if (looksLikeOption && argument == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        if (looksLikeOption && argument == QLatin1String("--help"))
            return {CommandLine::Action::Help, {}, {}};
        if (looksLikeOption && argument == QLatin1String("--version"))
            return {CommandLine::Action::Version, {}, {}};
        // An existing file whose name starts with '-' falls through to be the FILE; --help and
        // --version are tested earlier, so files of those names need "--" before them.
        if (looksLikeOption && !fileExists(argument))
            return {CommandLine::Action::Misuse, {}, QStringLiteral("unknown option '%1'").arg(argument)};
        if (!line.file.isEmpty())
            return {CommandLine::Action::Misuse, {}, QStringLiteral("only one FILE can be opened")};
        line.file = argument;
    }
    return line;
}

void openAtStart(TForm1 &form, const QString &file)
{
    // The form is the timer's context, so the call is dropped if the form is destroyed first; file
    // is captured by value because the caller's string may be gone by then.
    QTimer::singleShot(0, &form, [&form, file] { TApplication::Call([&] { form.openPicture(file); }); });
}

} // namespace pixtarel::app
