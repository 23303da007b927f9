// The main window: two views side by side (the image as loaded, and the
// result), the menu of operations, and a status bar that carries the
// progress bar and the parameter prompt.
#pragma once

#include "core/PixelRows.h"
#include "core/Progress.h"
#include "platform/TApplication.h"
#include "platform/TBitmap.h"
#include "platform/TControls.h"
#include "platform/TFileDialog.h"
#include "platform/TForm.h"
#include "platform/TImage.h"
#include "platform/TMenu.h"
#include "platform/TStatusBar.h"
#include "platform/ViewArea.h"
#include "shell/CommandTable.h"
#include "shell/PixelInspector.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

class QShortcut;

namespace pixtarel {
class HistogramDock;
}

// What the system can still give, in bytes.
std::uint64_t availableMemory();

class TForm1 : public TForm {
public:
    explicit TForm1(QWidget *Owner);
    ~TForm1() override;

    // Components, each reachable by its object name.
    TImage *Image_Org;
    TImage *Image_Cur;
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
    TMenuItem *Thresholding1 = nullptr;
    TMenuItem *Save1 = nullptr;
    std::unique_ptr<TSaveDialog> SaveDialog1;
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

    // Menu and button handlers.
    void OpenClick(TObject *Sender);
    void Save1Click(TObject *Sender);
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
    void Button1Click(TObject *Sender);
    void StatusBar1DrawPanel(TStatusBar *StatusBar, TStatusPanel *Panel, const QRect &Rect);

    // The prompted commands run with a value, as Start runs them.
    void EnlargeZeroOrder(int a);
    void EnlargeFirstOrder(float b);
    void ThresholdImage(int t);
    void AddImpulseNoise(int count);

    // Writes what the right view shows, in the format the name's extension
    // selects; nothing when the view has never shown a picture.
    void SaveRightView(const QString &path);

    // Loads the file as File, Open does once its dialog is confirmed; throws
    // what Open would show (start-up, dropped files).
    void openPicture(const QString &path);

    // Seams for tests and the command line: the noise seed (the time in
    // whole seconds by default) and the pause after labeling.
    std::function<std::uint32_t()> noiseSeed;
    std::chrono::milliseconds labelingPause{1000};
    // Called at every row an operation finishes, on its thread: tests slow
    // an operation down with it.
    std::function<void()> slowWork;
    // Called every 50 ms on this thread while an operation runs (the batch
    // tool's progress line and Ctrl+C).
    std::function<void(pixtarel::Progress &)> watchWork;
    // The memory the system can still give, in bytes (a seam for tests).
    std::function<std::uint64_t()> freeMemory;

    // Stops the running operation at its next row; nothing changes.
    void cancelWork();
    bool busy() const { return Busy; }

protected:
    // Dropped files: the first local file opens.
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void buildMenu();
    void buildViewMenu();
    void zoomChanged();
    void thresholdMarkerChanged();
    // Tells the docks what the right view now shows; after every command.
    void rightViewChanged(pixtarel::RightViewState state);
    void loadedViewChanged(); // after Open
    QMenu *menuFor(const pixtarel::Menu &menu);
    // What a menu item does: arms the prompt, or runs its command at once.
    void perform(const pixtarel::Command &command);
    // Runs a command on the picture its row reads and shows the result where
    // its row says; a prompted command closes the prompt as its last step.
    void runCommand(const pixtarel::Command &command, pixtarel::Typed typed);
    void showLabels(const pixtarel::LabelResult &result, pixtarel::PixelRows &&painted);
    // Runs work on a worker thread while the window keeps answering; false
    // when it was cancelled. Rethrows what work threw.
    bool runInBackground(const std::function<void(pixtarel::Progress &)> &work, bool showsRows);
    void setBusy(bool busy); // the commands that touch the pictures off, or on again
    void refuseWithoutMemory(const pixtarel::Command &command, pixtarel::Typed typed) const;
    static QString storyOf(const pixtarel::Command &command, pixtarel::Typed typed);
    void ShowPixels(const pixtarel::PixelRows &table, int width, int height);
    void ShowPixels(pixtarel::PixelRows &&table, int width, int height); // a table nobody else needs
    void armPrompt(const pixtarel::Command &command);
    void closePrompt();
    void clearSavedNote(); // "Saved ..." lasts until the next command

    TColor LabelPalette[17];
    pixtarel::PixelRows Pixels_Org;
    pixtarel::PixelRows Pixels_Cur;
    int ImageHeight = 0;
    int ImageWidth = 0;
    bool ImageLoaded = false;
    float PromptValue = 0;                           // the last value typed at the prompt
    const pixtarel::Command *PromptMode = nullptr;   // what Start runs
    QString OpenedPath;                              // the picture last opened, for Save's suggested name
    bool SavedNoteShown = false;                     // panel 2 says what was saved
    bool Busy = false;                               // a command is running
    pixtarel::Progress *Work = nullptr;              // the operation running, if any
    QShortcut *EscapeCancels = nullptr;

    friend struct FormInspector; // read access for the tests
};

extern TForm1 *Form1;
