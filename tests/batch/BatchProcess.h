// pixtarel-batch run as a process, as a shell or an autograder runs it.
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

namespace batchtest {

// Starts the batch tool with the given arguments and folder, waits for its end and returns its
// exit status with both output streams read as UTF-8. A run that crashes or lasts over two minutes
// aborts the whole test program.
struct Finished {
    int status;
    QString out;
    QString err;
};

inline Finished finish(QProcess &process)
{
    if (!process.waitForFinished(120000))
        qFatal("pixtarel-batch did not finish");
    if (process.exitStatus() != QProcess::NormalExit)
        qFatal("pixtarel-batch crashed");
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

inline Finished runBatch(const QStringList &arguments, const QString &folder = QString())
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral(PIXTAREL_BATCH), arguments);
    return finish(process);
}

} // namespace batchtest
