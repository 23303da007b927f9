// The Step Through dock: the controls that walk the last command's run (a
// pixel or a row at a time, play at a speed, to a pixel, to either end) and
// what the run holds at the cursor: its phase, the window read and the
// values made of it, IGS's carry along the row, equalization's counts and
// tables, labeling's provisional labels, pairs and merges, noise's draws.
// It moves the session's trace and follows it; the views follow the session.
#pragma once

#include "core/Trace.h"
#include "shell/DocumentSession.h"

#include <QDockWidget>
#include <QElapsedTimer>

#include <cstdint>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;

namespace pixtarel {

class EqualizePlot;
class KernelGrid;

class StepThroughDock : public QDockWidget {
public:
    explicit StepThroughDock(QWidget *parent);

    // Follows the session's trace and moves it.
    void follow(DocumentSession &session);

    // The controls, as the buttons run them.
    void stepBy(std::int64_t steps);
    void rowBy(int rows);
    void toStart();
    void toEnd();
    // To the step that writes the right view's pixel (x, y): that step done.
    void toPixel(QPoint rightPixel);
    void play();
    void pause();
    bool playing() const;
    // Steps a second while playing: pixels, or rows of the result.
    void setSpeed(int perSecond, bool rows);

    // Why there is nothing to step through, in place of the controls; empty
    // shows the controls again.
    void showMessage(const QString &message);
    QString message() const;
    // The state shown beside the picture, as text: for screen readers and tests.
    QString stateText() const;

    // Called when play starts or stops.
    std::function<void(bool playing)> onPlaying;
    // Go to Pixel, as the View menu runs it.
    std::function<void()> onGoToPixel;
    // The dock's close button: Step Through ends.
    std::function<void()> onClosed;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void traceChanged();
    void moved();
    void showState();
    void showLabels(const TraceState &state);
    void showIgs(const TraceState &state);
    void showDraws(const TraceState &state);
    void tick();
    std::int64_t rowSteps() const;
    void enableControls();

    DocumentSession *session_ = nullptr;
    QLabel *message_;
    QWidget *controls_;
    QLabel *title_;
    QLabel *position_;
    QSlider *slider_;
    QToolButton *start_, *rowBack_, *back_, *play_, *forward_, *rowForward_, *end_;
    QPushButton *toPin_;
    QSpinBox *speed_;
    QComboBox *unit_;
    QComboBox *channel_;
    QLabel *state_;
    KernelGrid *grid_;
    EqualizePlot *plot_;
    QLabel *pairsCaption_;
    QListWidget *pairs_;
    QLabel *mergesCaption_;
    QListWidget *merges_;
    QTimer *timer_;
    QElapsedTimer sinceTick_;
    double owed_ = 0; // steps of play not yet taken, less than one
    bool sliding_ = false;
};

} // namespace pixtarel
