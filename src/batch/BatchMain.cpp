#include "batch/Batch.h"

#include "fileio/FileNames.h"

#include <QGuiApplication>

#include <exception>

#include <unistd.h>

namespace {

// Standard error carries the tool's own messages; Qt's notes about its
// environment would only bury them.
void keepQtQuiet(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        std::fprintf(stderr, "pixtarel-batch: %s\n", message.toUtf8().constData());
}

} // namespace

int main(int argc, char *argv[])
{
    qInstallMessageHandler(keepQtQuiet);
    // Nothing is ever shown: no display is needed (Qt's image readers want a
    // GUI application, not a window).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt takes no options from the command line: an input named -platform or
    // -style is a file like any other. Each argument keeps its bytes, so
    // that a file name that is not UTF-8 still names its file.
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments << pixtarel::decodedName(QByteArray(argv[i]));
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);

    using pixtarel::batch::Parsed;
    const Parsed parsed = pixtarel::batch::parse(arguments);
    switch (parsed.action) {
    case Parsed::Action::Help:
        std::puts(pixtarel::batch::usage().toUtf8().constData());
        return 0;
    case Parsed::Action::Version:
        std::puts("pixtarel-batch " PIXTAREL_VERSION);
        return 0;
    case Parsed::Action::Misuse:
        std::fprintf(stderr, "pixtarel-batch: %s\n\n%s\n", pixtarel::encodedName(parsed.problem).constData(),
                     pixtarel::batch::usage().toUtf8().constData());
        return pixtarel::batch::kMisused;
    case Parsed::Action::Run:
        break;
    }
    pixtarel::batch::stopOnInterrupt();
    try {
        return pixtarel::batch::run(parsed.invocation, stdout, stderr, isatty(STDERR_FILENO) != 0);
    } catch (const std::exception &error) { // each step's own failures are told by run()
        std::fprintf(stderr, "pixtarel-batch: %s\n", error.what());
        return 1;
    }
}
