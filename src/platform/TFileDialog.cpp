/*
 * Runs the open and save dialogs and builds their picture filters from the formats Qt reports.
 * Execute() takes its answer from the script or from a QFileDialog, completes a saved name that
 * lacks a usable extension, and stores the folder in QSettings, where InitialDir() finds it next
 * time. Open and save remember their folders under separate keys.
 */
#include "platform/TFileDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QRegularExpression>
#include <QSettings>

#include <map>
#include <set>

namespace {

QString folderKey(TFileDialog::Kind kind)
{
    return kind == TFileDialog::Kind::Open ? QStringLiteral("Folders/Open") : QStringLiteral("Folders/Save");
}

std::set<QString> lowerNames(const QList<QByteArray> &formats)
{
    // The set sorts the names and merges those that differ only in case.
    std::set<QString> names;
    for (const QByteArray &format : formats)
        names.insert(QString::fromLatin1(format).toLower());
    return names;
}

// The first extension a filter names: "JPEG (*.jpg *.jpeg)" gives "jpg".
QString firstExtension(const QString &filter)
{
    // A filter without an extension, such as "All files (*)", gives an empty string, and Execute()
    // then appends nothing.
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^ )]+)"));
    return pattern.match(filter).captured(1);
}

} // namespace

QString TFileDialog::PictureFilter(Kind kind)
{
    if (kind == Kind::Open) {
        // Bitmaps are read by the program's own reader, whatever Qt's list says.
        std::set<QString> names = lowerNames(QImageReader::supportedImageFormats());
        names.insert(QStringLiteral("bmp"));
        names.insert(QStringLiteral("dib"));
        QStringList patterns;
        for (const QString &name : names)
            patterns << QStringLiteral("*.") + name;
        return QStringLiteral("Pictures (%1);;All files (*)").arg(patterns.join(QLatin1Char(' ')));
    }
    // One choice per format: the two spellings of JPEG and TIFF go together,
    // the short one first, as it is what a name chosen without one gets.
    const std::map<QString, QString> spelling{{QStringLiteral("jpg"), QStringLiteral("jpeg")},
                                              {QStringLiteral("tif"), QStringLiteral("tiff")}};
    std::map<QString, QStringList> formats;
    for (const QString &name : lowerNames(QImageWriter::supportedImageFormats())) {
        const auto alias = spelling.find(name);
        // Both spellings share the entry under the long name. The sorted names bring "jpeg" before
        // "jpg", so "jpeg" is appended and "jpg" then prepended, giving "*.jpg *.jpeg".
        QStringList &extensions = formats[alias == spelling.end() ? name : alias->second];
        if (alias != spelling.end())
            extensions.prepend(name);
        else
            extensions.append(name);
    }
    // Bitmaps are listed whether or not Qt reports them; the loop skips its own "bmp" entry so
    // that they do not appear twice.
    QStringList filters{QStringLiteral("BMP (*.bmp)")};
    for (const auto &[format, extensions] : formats) {
        if (format == QLatin1String("bmp"))
            continue;
        QStringList patterns;
        for (const QString &extension : extensions)
            patterns << QStringLiteral("*.") + extension;
        filters << QStringLiteral("%1 (%2)").arg(format.toUpper(), patterns.join(QLatin1Char(' ')));
    }
    return filters.join(QStringLiteral(";;"));
}

bool TFileDialog::WritesExtension(const QString &suffix)
{
    return !suffix.isEmpty() && QImageWriter::supportedImageFormats().contains(suffix.toLower().toLatin1());
}

QString TFileDialog::InitialDir() const
{
    // A remembered folder that has since been removed counts as none, and the dialog then opens
    // where Qt chooses.
    const QString folder = QSettings().value(folderKey(kind_)).toString();
    return !folder.isEmpty() && QDir(folder).exists() ? folder : QString();
}

bool TFileDialog::Execute()
{
    // Stays empty when the user or the script cancels; fileName_ then keeps its earlier value.
    std::optional<QString> chosen;
    if (script_) {
        chosen = script_();
    } else {
        QFileDialog dialog(owner_);
        if (!title_.isEmpty())
            dialog.setWindowTitle(title_);
        dialog.setNameFilters(Filters());
        if (const QString folder = InitialDir(); !folder.isEmpty())
            dialog.setDirectory(folder);
        if (kind_ == Kind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // The form asks itself, once it knows the final name.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
            // Only the name is passed on, since a full path would also move the dialog away from
            // the folder set above.
            if (!fileName_.isEmpty())
                dialog.selectFile(QFileInfo(fileName_).fileName());
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
            chosen = dialog.selectedFiles().constFirst();
            // A name without an extension the dialog offers (or, for
            // pictures, of a format Qt writes) takes the chosen filter's.
            const QString suffix = QFileInfo(*chosen).suffix();
            const QString extension = firstExtension(dialog.selectedNameFilter());
            // With "JPEG (*.jpg *.jpeg)" chosen, "photo" becomes "photo.jpg" and "notes.v2"
            // becomes "notes.v2.jpg", as "v2" is no known format. "photo.png" stays as typed,
            // since Qt writes PNG whatever filter is selected.
            const bool offered = !suffix.isEmpty()
                                 && (WritesExtension(suffix)
                                     || filter_.contains(QStringLiteral("*.") + suffix, Qt::CaseInsensitive));
            if (kind_ == Kind::Save && !offered && !extension.isEmpty())
                *chosen += QLatin1Char('.') + extension;
            // Reached only after a confirmed choice, so cancelling leaves the remembered folder as
            // it was.
            QSettings().setValue(folderKey(kind_), QFileInfo(*chosen).absolutePath());
        }
    }
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}
