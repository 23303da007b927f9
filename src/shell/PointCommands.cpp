// Preprocess: quantization, complement, thresholding, noise, equalization.
#include "Unit1.h"

void TForm1::IGSquantizationClick(TObject *) {}
void TForm1::UniformquantizationClick(TObject *) {}
void TForm1::Complement1Click(TObject *) {}
void TForm1::Histogramequalization1Click(TObject *) {}
void TForm1::ThresholdImage(int) { closePrompt(); }
void TForm1::AddImpulseNoise(int) { closePrompt(); }
