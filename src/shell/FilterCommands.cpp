// Preprocess: mean, median and midpoint filters; Edge detection: Prewitt.
// Each result is only shown: the buffers later commands start from keep the
// unfiltered images.
#include "shell/Unit1.h"

#include "ops/filters/MeanFilter.h"
#include "ops/filters/MedianFilter.h"
#include "ops/filters/MidpointFilter.h"
#include "ops/filters/Prewitt.h"

void TForm1::Meanfilter1Click(TObject *)
{
    ShowPixels(pixtarel::meanFilter(Pixels_Cur), ImageWidth, ImageHeight);
}

// The median reads the image as loaded, so noise added since Open has no
// effect on it.
void TForm1::Mediamfilter1Click(TObject *)
{
    ShowPixels(pixtarel::medianFilter(Pixels_Org), ImageWidth, ImageHeight);
}

void TForm1::Midpointfiliter1Click(TObject *)
{
    ShowPixels(pixtarel::midpointFilter(Pixels_Cur), ImageWidth, ImageHeight);
}

void TForm1::Prewitt1Click(TObject *)
{
    ShowPixels(pixtarel::prewitt(Pixels_Cur), ImageWidth, ImageHeight);
}
