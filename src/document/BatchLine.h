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

} // namespace pixtarel
