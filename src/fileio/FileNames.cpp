/*
 * Converts file names between Qt's text and the bytes the system calls take, and does the few file
 * operations that need those bytes. Paths go through encodedName() before they reach stat, open or
 * opendir, so that names which are not UTF-8 can still be found.
 */
#include "fileio/FileNames.h"

#include "core/FileName.h"

#include <QStringList>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

namespace pixtarel {

QByteArray encodedName(const QString &path)
{
    return QByteArray::fromStdString(nameBytes(std::u16string_view(reinterpret_cast<const char16_t *>(path.utf16()),
                                                                   static_cast<std::size_t>(path.size()))));
}

QString decodedName(const QByteArray &bytes)
{
    return QString::fromStdU16String(nameText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
}

QString shownName(const QString &path)
{
    QString shown = path;
    for (QChar &c : shown)
        if (isNameByte(c.unicode()))
            c = QChar::ReplacementCharacter;
    return shown;
}

bool fileExists(const QString &path)
{
    struct stat status {};
    // Any failure of stat counts as absent, a link to nothing included, since stat follows links.
    return ::stat(encodedName(path).constData(), &status) == 0;
}

QString whyNotWritten(const WriteError &error)
{
    return decodedName(QByteArray(error.what()));
}

bool openToRead(QFile &file, const QString &path)
{
    const int fd = ::open(encodedName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // On success the QFile owns the descriptor and closes it; on failure it is closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

namespace {

// The one entry of folder that Qt would show as shown; empty when none or several.
QString entryShownAs(const QByteArray &folder, const QString &shown)
{
    // An empty folder stands for a relative path's start, the current directory.
    DIR *dir = ::opendir(folder.isEmpty() ? "." : folder.constData());
    if (!dir)
        return {};
    QString found;
    int matches = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // matches goes up only for equal names, and the first is kept; a second makes the result
        // empty.
        if (QFile::decodeName(name) == shown && ++matches == 1)
            found = decodedName(name);
    }
    ::closedir(dir);
    return matches == 1 ? found : QString();
}

} // namespace

QString chosenName(const QString &path)
{
    // U+FFFD can be a real character in a name, so a path that exists is left alone.
    if (!path.contains(QChar::ReplacementCharacter) || fileExists(path))
        return path;
    QStringList parts = path.split(QLatin1Char('/'));
    QString folder;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (parts[i].contains(QChar::ReplacementCharacter) && !fileExists(folder + parts[i]))
            if (const QString entry = entryShownAs(encodedName(folder), parts[i]); !entry.isEmpty())
                parts[i] = entry;
        // folder grows with the corrected parts, so the next part is looked up in the real folder.
        // For an absolute path the first part is empty and folder becomes "/".
        folder += parts[i] + QLatin1Char('/');
    }
    return parts.join(QLatin1Char('/'));
}

} // namespace pixtarel
