// Preprocess: mean, median and midpoint filters; Edge detection: Prewitt.
#include "Unit1.h"

void TForm1::Meanfilter1Click(TObject *) {}
void TForm1::Mediamfilter1Click(TObject *) {}
void TForm1::Midpointfiliter1Click(TObject *) {}
void TForm1::Prewitt1Click(TObject *) {}
