// The main window: two views side by side (the image as loaded, and the
// result), the menu of operations, and a status bar that carries the
// progress bar and the parameter prompt.
#pragma once

#include "platform/TApplication.h"
#include "platform/TBitmap.h"
#include "platform/TControls.h"
#include "platform/TFileDialog.h"
#include "platform/TForm.h"
#include "platform/TImage.h"
#include "platform/TMenu.h"
#include "platform/TStatusBar.h"
#include "core/PixelRows.h"

#include <QObject>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

using pixtarel::PixelRows;
using TObject = QObject;

class TForm1 : public TForm {
public:
    explicit TForm1(QWidget *Owner);
    ~TForm1() override;

    // Components, each reachable by its object name.
    TImage *Image_Org;
    TImage *Image_Cur;
    std::unique_ptr<TMainMenu> MainMenu1;
    QMenu *Nfile;
    std::unique_ptr<TOpenDialog> OpenDialog1;
    TMenuItem *Nopen;
    TMenuItem *N3;
    QMenu *N4;
    TMenuItem *IGSquantization1;
    TMenuItem *Generalquantization;
    QMenu *Segmentation1;
    TMenuItem *Labelingbinary1;
    TStatusBar *StatusBar1;
    TProgressBar *ProgressBar1;
    TMenuItem *Complement1;
    TMenuItem *Meanfilter1;
    QMenu *Edgedetection1;
    TMenuItem *Prewitt1;
    TMenuItem *Mediamfilter1;
    QMenu *Enlargement1;
    TMenuItem *ZeroOrder1;
    TMenuItem *FirstOrder1;
    TButton *Button1;
    TEdit *Edit1;
    TMenuItem *Thresholding1;
    TMenuItem *Save1;
    std::unique_ptr<TSaveDialog> SaveDialog1;
    TMenuItem *Addnoise1;
    TMenuItem *Midpointfiliter1;
    TMenuItem *Histogramequalization1;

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

    // Workers that Start calls with the typed value.
    void EnlargeZeroOrder(int a);
    void EnlargeFirstOrder(float b);
    void ThresholdImage(int t);
    void AddImpulseNoise(int count);

    // Writes what the right view shows, in the format the name's extension
    // selects; nothing when the view has never shown a picture.
    void SaveRightView(const QString &path);

    // Seams for tests and the command line: the noise seed (the time in
    // whole seconds by default) and the pause after labeling.
    std::function<std::uint32_t()> noiseSeed;
    std::chrono::milliseconds labelingPause{1000};

private:
    void buildMenu();
    void ShowPixels(const PixelRows &table, int width, int height);
    void armPrompt(int mode, const QString &text);
    void closePrompt();

    TColor LabelPalette[17];
    PixelRows Pixels_Org;
    PixelRows Pixels_Cur;
    int ImageHeight = 0;
    int ImageWidth = 0;
    bool ImageLoaded = false;
    float PromptValue = 0;
    int PromptMode = 0;

    friend struct FormInspector; // read access for the tests
};

extern TForm1 *Form1;
