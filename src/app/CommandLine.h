// The window program's command line: options of its own, at most one
// picture to open, and nothing for Qt.
#pragma once

#include <QString>
#include <QStringList>

class TForm1;

namespace pixtarel::app {

struct CommandLine {
    enum class Action { Run, Help, Version, Misuse };
    Action action = Action::Run;
    QString file;    // to open at start; empty for none
    QString problem; // why the line was refused (Misuse)
};

// The arguments after the program's name.
CommandLine parseCommandLine(const QStringList &arguments);
QString usage();
QString version();

// Opens the file once the event loop runs, as File, Open does with it
// chosen: a refusal is shown in the window, which stays open.
void openAtStart(TForm1 &form, const QString &file);

} // namespace pixtarel::app
