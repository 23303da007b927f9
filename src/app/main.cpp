#include "app/CommandLine.h"
#include "fileio/FileNames.h"
#include "shell/Unit1.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    // Qt takes no options from the command line: every argument is the
    // program's, with its bytes kept (a file name need not be UTF-8).
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << pixtarel::decodedName(QByteArray(argv[i]));
    using pixtarel::app::CommandLine;
    const CommandLine line = pixtarel::app::parseCommandLine(arguments);
    switch (line.action) {
    case CommandLine::Action::Help:
        std::puts(pixtarel::app::usage().toUtf8().constData());
        return 0;
    case CommandLine::Action::Version:
        std::puts(pixtarel::app::version().toUtf8().constData());
        return 0;
    case CommandLine::Action::Misuse:
        std::fprintf(stderr, "pixtarel: %s\n\n%s\n", line.problem.toUtf8().constData(),
                     pixtarel::app::usage().toUtf8().constData());
        return 2;
    case CommandLine::Action::Run:
        break;
    }

    int qtArgc = 1;
    char *qtArgv[] = {argc > 0 ? argv[0] : const_cast<char *>("pixtarel"), nullptr};
    TApplication Application(qtArgc, qtArgv);
    try {
        Application.Initialize();
        // Where the dialogs keep their folders between runs.
        QApplication::setOrganizationName(QStringLiteral("Pixtarel"));
        Application.CreateForm(Form1);
        if (!line.file.isEmpty())
            pixtarel::app::openAtStart(*Form1, line.file);
        return Application.Run();
    } catch (const std::exception &error) {
        TApplication::ShowException(error);
    }
    return 1;
}
