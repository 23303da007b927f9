// The open and save dialogs. Execute() is true when the user confirms a
// file; FileName() is that file. A script, when set, answers in place of
// the user (tests, the command line).
#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

class TFileDialog {
public:
    enum class Kind { Open, Save };
    using Script = std::function<std::optional<QString>()>;

    TFileDialog(QWidget *owner, Kind kind, const QString &filter) : owner_(owner), kind_(kind), filter_(filter) {}

    bool Execute();
    QString FileName() const { return fileName_; }
    void setScript(Script script) { script_ = std::move(script); }

private:
    QWidget *owner_;
    Kind kind_;
    QString filter_;
    QString fileName_;
    Script script_;
};

using TOpenDialog = TFileDialog;
using TSaveDialog = TFileDialog;
