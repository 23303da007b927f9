// Preprocess: quantization, complement, thresholding, impulse noise and
// histogram equalization. All but equalization rewrite the working image;
// equalization is only shown.
#include "shell/Unit1.h"

#include "ops/point/Complement.h"
#include "ops/point/HistogramEqualization.h"
#include "ops/point/ImpulseNoise.h"
#include "ops/point/Quantize.h"
#include "ops/point/Threshold.h"

// Both quantizations start from the image as loaded, discarding every
// change made to the working image since Open.
void TForm1::IGSquantizationClick(TObject *)
{
    Image_Cur->SetVisible(true);
    if (!ImageLoaded)
        OpenClick(nullptr);
    pixtarel::igsQuantize(Pixels_Org, Pixels_Cur);
    ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
}

void TForm1::UniformquantizationClick(TObject *)
{
    Image_Cur->SetVisible(true);
    if (!ImageLoaded)
        OpenClick(nullptr);
    pixtarel::uniformQuantize(Pixels_Org, Pixels_Cur);
    ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
}

void TForm1::Complement1Click(TObject *)
{
    Image_Cur->SetVisible(true);
    pixtarel::complement(Pixels_Cur);
    ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
}

// With no image the result is empty and nothing is painted.
void TForm1::Histogramequalization1Click(TObject *)
{
    ShowPixels(pixtarel::equalizeHistogram(Pixels_Cur), ImageWidth, ImageHeight);
}

void TForm1::ThresholdImage(int t)
{
    pixtarel::threshold(Pixels_Cur, t);
    ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
    closePrompt();
}

// Before any image is loaded there is no pixel to draw on: the operation
// draws nothing and paints nothing, and the prompt still closes.
void TForm1::AddImpulseNoise(int count)
{
    pixtarel::addImpulseNoise(Pixels_Cur, count, noiseSeed());
    ShowPixels(Pixels_Cur, ImageWidth, ImageHeight);
    closePrompt();
}
