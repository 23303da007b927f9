#include "platform/TFileDialog.h"

#include <QFileDialog>

bool TFileDialog::Execute()
{
    std::optional<QString> chosen;
    if (script_) {
        chosen = script_();
    } else {
        QFileDialog dialog(owner_);
        dialog.setNameFilter(filter_);
        if (kind_ == Kind::Open) {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // The form asks itself, once it knows the final name.
            dialog.setOption(QFileDialog::DontConfirmOverwrite);
        }
        if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty())
            chosen = dialog.selectedFiles().constFirst();
    }
    if (!chosen)
        return false;
    fileName_ = *chosen;
    return true;
}
