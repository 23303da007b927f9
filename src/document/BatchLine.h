// The work done on a picture as a pixtarel-batch command, so that it can be
// run again (a record of a lab session, a worksheet).
#pragma once

#include "document/Document.h"

#include <QString>
#include <QStringList>

namespace pixtarel {

// The arguments that redo the steps since the last Open from the opened
// file, the noise with the seeds it drew, and save what the right view then
// shows as saveAs.
QStringList batchArguments(const Document &document, const QString &saveAs);

// Words as one line for a POSIX shell, each quoted where it needs it.
QString shellLine(const QStringList &words);

// The same run as a small POSIX shell script: a comment per step (its line
// in the Steps list) above the words that redo it, then the batch tool.
QString batchScript(const Document &document, const QString &saveAs);

} // namespace pixtarel
