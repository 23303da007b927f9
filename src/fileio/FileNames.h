// File names between Qt's text and the system's bytes, byte for byte
// (core/FileName.h): Qt's own QFile::encodeName turns each byte that is not
// UTF-8 into U+FFFD, and the name then names no file.
#pragma once

#include "core/SafeFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

namespace pixtarel {

QByteArray encodedName(const QString &path);
QString decodedName(const QByteArray &bytes);
// A name as a person reads it: each byte that is not UTF-8 shown as U+FFFD.
QString shownName(const QString &path);

bool fileExists(const QString &path);
// Why a file could not be written, as the end of a sentence.
QString whyNotWritten(const WriteError &error);
// Opens file, which has no name of its own, on the file at path; false with
// errno set when it cannot be read.
bool openToRead(QFile &file, const QString &path);

// A name that a file dialog returned. Qt lists a name that is not UTF-8
// with U+FFFD for its odd bytes, a name that names no file: each part of the
// path that names nothing is matched, when it is the only one, with the
// entry of its folder that Qt would show so.
QString chosenName(const QString &path);

} // namespace pixtarel
