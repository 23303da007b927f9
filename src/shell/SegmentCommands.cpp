// Segmentation: binary image labeling.
#include "Unit1.h"

void TForm1::LabelingbinaryClick(TObject *) {}
