// What the picture-file tests share: reading and writing whole files, and the
// message a load is refused with.
#pragma once

#include "fileio/ImageFile.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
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

// Standard error, diverted to a file while the object lives.
class StandardErrorCapture {
public:
    StandardErrorCapture() : file_(std::tmpfile()), saved_(::dup(2))
    {
        std::fflush(stderr);
        ::dup2(::fileno(file_), 2);
    }
    ~StandardErrorCapture()
    {
        restore();
        std::fclose(file_);
    }
    StandardErrorCapture(const StandardErrorCapture &) = delete;
    StandardErrorCapture &operator=(const StandardErrorCapture &) = delete;

    std::string text()
    {
        restore();
        std::string all;
        std::rewind(file_);
        for (int c; (c = std::fgetc(file_)) != EOF;)
            all += static_cast<char>(c);
        return all;
    }

private:
    void restore()
    {
        if (saved_ < 0)
            return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    std::FILE *file_;
    int saved_;
};

// A PNG chunk's check sum, bit by bit: apart from the zlib the reader uses.
inline std::uint32_t pngSum(const QByteArray &bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<unsigned char>(byte);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG's first IDAT chunk: where its type stands and its data's length.
struct PngChunkAt {
    qsizetype type = -1;
    qsizetype length = 0;
};

inline PngChunkAt firstIdat(const QByteArray &png)
{
    const qsizetype type = png.indexOf("IDAT");
    if (type < 4)
        return {};
    return {type, static_cast<qsizetype>(qFromBigEndian<quint32>(png.constData() + type - 4))};
}

// png with four bytes of its first IDAT's data inverted from `at` on and the
// chunk's sum made to match, so that only the decoder can find the damage.
inline QByteArray withDamagedIdat(const QByteArray &png, qsizetype at)
{
    const PngChunkAt idat = firstIdat(png);
    QByteArray bad = png;
    for (qsizetype i = 0; i < 4; ++i)
        bad[idat.type + 4 + at + i] = static_cast<char>(~bad[idat.type + 4 + at + i]);
    qToBigEndian(pngSum(bad.mid(idat.type, 4 + idat.length)), bad.data() + idat.type + 4 + idat.length);
    return bad;
}

} // namespace filekit
