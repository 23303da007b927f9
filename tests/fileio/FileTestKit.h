// What the picture-file tests share: reading and writing whole files, and the
// message a load is refused with.
#pragma once

#include "fileio/ImageFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace filekit {

inline QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// The message a load is refused with; empty when the picture opened.
inline std::string refusal(const QString &path)
{
    try {
        pixtarel::loadPicture(path);
        return {};
    } catch (const pixtarel::FileError &error) {
        return error.what();
    }
}

} // namespace filekit
