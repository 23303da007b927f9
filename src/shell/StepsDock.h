// The Steps dock: the commands done since the last Open, one line each,
// with the picture each read and where its result went, the current step
// marked and the undone ones greyed; Undo and Redo beside them.
#pragma once

#include "document/Document.h"
#include "shell/DocumentSession.h"

#include <QDockWidget>

#include <functional>

class QLabel;
class QListWidget;
class QPushButton;

namespace pixtarel {

class StepsDock : public QDockWidget {
public:
    explicit StepsDock(QWidget *parent);

    void showHistory(const Document &document);
    // Shows the session's history as it moves.
    void follow(const DocumentSession &session);

    std::function<void()> onUndo;
    std::function<void()> onRedo;

private:
    QListWidget *list_;
    QLabel *note_;
    QPushButton *undo_;
    QPushButton *redo_;
};

} // namespace pixtarel
