// The open and save dialogs. Execute() is true when the user confirms a
// file; FileName() is that file. A script, when set, answers in place of
// the user (tests, the command line) and leaves the remembered folders alone.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;

class TFileDialog {
public:
    enum class Kind { Open, Save };
    using Script = std::function<std::optional<QString>()>;

    // filter: name filters separated by ";;", the first chosen at the start.
    TFileDialog(QWidget *owner, Kind kind, const QString &filter) : owner_(owner), kind_(kind), filter_(filter) {}

    bool Execute();
    QString FileName() const { return fileName_; }
    // The name the save dialog offers when it opens.
    void SetFileName(const QString &name) { fileName_ = name; }
    // The dialog's window title; empty: the platform's own.
    QString Title() const { return title_; }
    void SetTitle(const QString &title) { title_ = title; }
    // The folder the dialog opens in: the one last confirmed in a dialog of
    // its kind, in this run or an earlier one; empty before any.
    QString InitialDir() const;
    QStringList Filters() const { return filter_.split(QStringLiteral(";;")); }
    void setScript(Script script) { script_ = std::move(script); }

    // The pictures Qt reads (and bitmaps under either extension), then all
    // files; for Save, bitmaps first, then each format Qt writes.
    static QString PictureFilter(Kind kind);
    // The formats Qt writes, by lower-case extension (bmp, png, jpg, ...).
    static bool WritesExtension(const QString &suffix);

private:
    QWidget *owner_;
    Kind kind_;
    QString filter_;
    QString fileName_;
    QString title_;
    Script script_;
};

using TOpenDialog = TFileDialog;
using TSaveDialog = TFileDialog;
