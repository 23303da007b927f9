// The main window: two views side by side (the image as loaded, and the
// result), the menu of operations, and a status bar that carries the
// progress bar and the parameter prompt.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "document/Document.h"
#include "platform/TApplication.h"
#include "platform/TBitmap.h"
#include "platform/TControls.h"
#include "platform/TFileDialog.h"
#include "platform/TForm.h"
#include "platform/TImage.h"
#include "platform/TMenu.h"
#include "platform/TStatusBar.h"
#include "shell/DocumentSession.h"
#include "shell/PixelInspector.h"
#include "shell/view/PictureView.h"
#include "shell/view/ViewArea.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

class QLabel;
class QShortcut;

namespace pixtarel {
class HistogramDock;
class ProfileDock;
class RegionsDock;
class StepsDock;
class StepThroughDock;
}

// The session is made before the form's widgets and let go after them, so
// that no view or dock ever outlives what it follows.
struct SessionOwner {
    pixtarel::DocumentSession session_;
};

class TForm1 : private SessionOwner, public TForm {
public:
    explicit TForm1(QWidget *Owner);
    ~TForm1() override;

    // Components, each reachable by its object name.
    PictureView *Image_Org;
    PictureView *Image_Cur;
    std::unique_ptr<TMainMenu> MainMenu1;
    QMenu *Nfile = nullptr;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    TMenuItem *Nopen = nullptr;
    TMenuItem *N3 = nullptr;
    QMenu *N4 = nullptr;
    TMenuItem *IGSquantization1 = nullptr;
    TMenuItem *Generalquantization = nullptr;
    QMenu *Segmentation1 = nullptr;
    TMenuItem *Labelingbinary1 = nullptr;
    TStatusBar *StatusBar1;
    TProgressBar *ProgressBar1;
    TMenuItem *Complement1 = nullptr;
    TMenuItem *Meanfilter1 = nullptr;
    QMenu *Edgedetection1 = nullptr;
    TMenuItem *Prewitt1 = nullptr;
    TMenuItem *Mediamfilter1 = nullptr;
    QMenu *Enlargement1 = nullptr;
    TMenuItem *ZeroOrder1 = nullptr;
    TMenuItem *FirstOrder1 = nullptr;
    TButton *Button1;
    TButton *CancelButton; // where Start sits, while an operation runs
    TEdit *Edit1;
    QLabel *PreviewCount1; // beside Start: the white pixels of the threshold previewed
    TMenuItem *Thresholding1 = nullptr;
    TMenuItem *Save1 = nullptr;
    TMenuItem *ExportRegions1 = nullptr;
    std::unique_ptr<TSaveDialog> SaveDialog1;
    // Beside the classic items: the files opened last, and the steps saved
    // as a script for pixtarel-batch.
    QMenu *OpenRecent1 = nullptr;
    TMenuItem *ClearRecent1 = nullptr;
    TMenuItem *SaveSteps1 = nullptr;
    std::unique_ptr<TSaveDialog> SaveStepsDialog1;
    TMenuItem *Addnoise1 = nullptr;
    TMenuItem *Midpointfiliter1 = nullptr;
    TMenuItem *Histogramequalization1 = nullptr;

    // The View menu: one zoom for both views, and the docks that show pixels.
    QMenu *View1 = nullptr;
    TMenuItem *ZoomIn1 = nullptr;
    TMenuItem *ZoomOut1 = nullptr;
    TMenuItem *ActualSize1 = nullptr;
    TMenuItem *ZoomToFit1 = nullptr;
    pixtarel::PixelInspector *Inspector = nullptr;
    pixtarel::HistogramDock *Histograms = nullptr;
    pixtarel::StepsDock *Steps = nullptr;
    pixtarel::RegionsDock *Regions = nullptr;
    pixtarel::ProfileDock *Profile = nullptr;
    // The right view as |result - picture as loaded|, stretched or not.
    TMenuItem *Difference1 = nullptr;
    TMenuItem *GoToPixel1 = nullptr; // pins a pixel typed as X, Y
    TMenuItem *StretchDifference1 = nullptr;
    // Step Through: the last command's run walked in the right view, its
    // controls and state in a dock of their own.
    TMenuItem *StepThrough1 = nullptr;
    pixtarel::StepThroughDock *Stepper = nullptr;
    // File, Compare With: the right view against a picture file, a
    // student's own result; View, Next and Previous Difference pin each
    // pixel where they differ.
    TMenuItem *CompareWith1 = nullptr;
    TMenuItem *NextDifference1 = nullptr;
    TMenuItem *PreviousDifference1 = nullptr;

    // The Edit menu: the history of commands.
    QMenu *EditMenu1 = nullptr;
    TMenuItem *Undo1 = nullptr;
    TMenuItem *Redo1 = nullptr;
    TMenuItem *CopyCommand1 = nullptr;
    TMenuItem *CopyPicture1 = nullptr;
    TMenuItem *UseResult1 = nullptr; // the right view becomes the picture the commands read

    // Menu and button handlers.
    void OpenClick(TObject *Sender);
    void Save1Click(TObject *Sender);
    void SaveSteps1Click(TObject *Sender);
    void ExportRegions1Click(TObject *Sender);
    void CloseClick(TObject *Sender);
    void Addnoise1Click(TObject *Sender);
    void IGSquantizationClick(TObject *Sender);
    void UniformquantizationClick(TObject *Sender);
    void Complement1Click(TObject *Sender);
    void Meanfilter1Click(TObject *Sender);
    void Midpointfiliter1Click(TObject *Sender);
    void Mediamfilter1Click(TObject *Sender);
    void ZeroOrder1Click(TObject *Sender);
    void FirstOrder1Click(TObject *Sender);
    void Thresholding1Click(TObject *Sender);
    void Histogramequalization1Click(TObject *Sender);
    void Prewitt1Click(TObject *Sender);
    void LabelingbinaryClick(TObject *Sender);
    void UseResult1Click(TObject *Sender);
    void CompareWith1Click(TObject *Sender);
    void Button1Click(TObject *Sender);
    void StatusBar1DrawPanel(TStatusBar *StatusBar, TStatusPanel *Panel, const QRect &Rect);

    // The prompted commands run with a value, as Start runs them.
    void EnlargeZeroOrder(int a);
    void EnlargeFirstOrder(float b);
    void ThresholdImage(int t);
    void AddImpulseNoise(int count);

    // Loads the file as File, Open does once its dialog is confirmed; throws
    // what Open would show (start-up, dropped files).
    void openPicture(const QString &path);

    // The area both views sit in, zoomed together and scrolled in step.
    ViewArea *Views() const { return views_; }

    // What the window shows, and the session every view follows.
    const pixtarel::Document &document() const { return session_.document(); }
    pixtarel::DocumentSession &session() { return session_; }

    // Seams for tests and the command line: the noise seed (the time in
    // whole seconds by default), the memory the system can still give, and
    // the pause after labeling.
    std::function<std::uint32_t()> &noiseSeed;
    std::function<std::uint64_t()> &freeMemory;
    std::chrono::milliseconds labelingPause{1000};
    // Where Export Regions writes, in place of its dialog; empty: cancelled.
    std::function<QString()> chooseRegionsFile;
    // What Go to Pixel is told, in place of its dialog; empty: cancelled.
    std::function<QString()> askPixel;
    // Called at every row an operation finishes, on its thread: tests slow
    // an operation down with it.
    std::function<void()> slowWork;

    // Stops the running operation at its next row; nothing changes.
    void cancelWork();
    bool busy() const { return busy_; }

    // Undo and Redo, as the Edit menu runs them: the state before the last
    // command, or after it, comes back whole.
    void undo();
    void redo();
    // The pixtarel-batch line that redoes the steps since the last Open and
    // saves the result (Edit, Copy as Command puts it on the clipboard).
    QString batchCommand() const;

protected:
    // With a result not saved, closing asks whether to save it.
    void closeEvent(QCloseEvent *event) override;
    // Dropped files: the first local file opens.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    void buildFileMenu(); // Open Recent and Save Steps among the classic items
    void recentFilesChanged();
    void openRecent(const QString &path);
    void buildViewMenu();
    void buildEditMenu();
    // Each dock follows the session; the View menu shows or hides it.
    void buildDocks();
    QAction *addDock(QDockWidget *dock, Qt::DockWidgetArea area, const char *actionName);
    void buildDifferenceItems();
    void buildStepThrough();
    // Step Through on (the trace of the last step made off this thread,
    // again after every change to the document while it stays on) or off.
    void setStepThrough(bool on);
    void startStepping();
    void steppingChanged();
    void stepMoved(std::int64_t from, std::int64_t to);
    // The frame's rows first to last in the right view, not yet computed
    // pixels dimmed and labeling's provisional labels in colour.
    void paintStepRows(int first, int last);
    int shownPhase(std::int64_t at) const;
    void buildComparisonItems();
    // Pins the next differing pixel after the pinned one in reading order,
    // or the one before it.
    void pinDifference(bool forward);
    void showComparison();
    // Ranks the slips of a comparison made again for a new right view beside
    // the window, with progress and Cancel; cancelled, the comparison ends.
    void rankPendingComparison();
    void endPendingComparison();
    void goToPixel();
    // The window's own followers of the session: the views, the count, the
    // title and the actions.
    void followSession();
    void showLoadedView();
    void showRightView();
    void showCount();
    // The title, the Edit menu and the hint, after a change or a zoom.
    void updateTitleAndActions();
    void zoomChanged();
    void thresholdMarkerChanged();
    void watchThresholdKeys();
    QMenu *menuFor(const pixtarel::Menu &menu);
    // What a menu item does: arms the prompt, or runs its command at once.
    void perform(const pixtarel::Command &command);
    // Runs an operation row in the document and shows what it changed; a
    // prompted command closes the prompt as its last step.
    void runCommand(const pixtarel::Command &command, pixtarel::Typed typed);
    void showLabels(const pixtarel::LabelCounts &labels);
    // Runs work on a worker thread while the window keeps answering; false
    // when it was cancelled. Rethrows what work threw.
    bool runInBackground(const std::function<void(pixtarel::Progress &)> &work, bool showsRows);
    void setBusy(bool busy); // the commands that touch the pictures off, or on again
    void watchMenuBarEscape();
    void ShowPixels(const pixtarel::PixelRows &table, int width, int height);
    void armPrompt(const pixtarel::Command &command);
    void closePrompt();
    // A line in panel 2 ("Saved ...", "There is no picture ..."), unless the
    // prompt holds it; it lasts until the next command.
    void showNote(const QString &text);
    void clearNote();
    // Asks for a file to save into until the name is new or may be replaced;
    // empty when the user cancels.
    QString askSaveName(TSaveDialog &dialog, const QString &defaultSuffix);
    // Writes a table in the format the name's extension selects, PNG at the
    // level the settings give.
    void saveShown(const QString &path, const pixtarel::PixelRows &shown);

    TColor LabelPalette[17];
    float PromptValue = 0;                   // the last value typed at the prompt
    const pixtarel::Command *armed_ = nullptr; // what Start runs: the command whose prompt is open
    pixtarel::Typed typed_;                  // the last value Start read, as typed
    std::array<TMenuItem *, pixtarel::kCommandCount> menuItems_{}; // each row's item
    bool noteShown_ = false;                 // panel 2 holds a note
    bool busy_ = false;                      // a command is running
    pixtarel::Progress *work_ = nullptr;     // the operation running, if any
    QShortcut *escapeCancels_ = nullptr;
    ViewArea *views_ = nullptr;
    QLabel *emptyHint_ = nullptr;            // where the left view sits, until a picture is open
    std::weak_ptr<const void> leftShows_;     // the table the left view shows from its memory
    bool stepWanted_ = false;                 // Step Through is on, whatever the document holds
    bool stepRestart_ = false;                // a restart waits for the window to be idle
    bool stepNoise_ = false;                  // the run stepped through draws points: nothing is dimmed
    std::span<const std::int32_t> stepLabels_; // labeling's provisional label of each pixel
    std::span<const std::int32_t> stepFinals_; // and the final label of each provisional one
    QShortcut *escapeStops_ = nullptr;        // Escape pauses the play

    friend struct FormInspector; // read access for the tests
};

extern TForm1 *Form1;
