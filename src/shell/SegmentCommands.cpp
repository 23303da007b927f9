// Segmentation: binary image labeling.
#include "shell/Unit1.h"

#include "ops/segment/LabelColours.h"
#include "ops/segment/LabelRegions.h"

#include <algorithm>
#include <span>
#include <thread>

// Labels the regions of the image as loaded, paints each in its colour into
// the top-left ImageWidth x ImageHeight of the right view and reports the
// number of regions less one.
void TForm1::LabelingbinaryClick(TObject *)
{
    const pixtarel::LabelResult result = pixtarel::labelRegions(Pixels_Org);

    // The bar moves by 15 per row, 70 + 70 per label while resolving and 90
    // per label while colouring; it is set once per phase, not per step.
    const int maximum = ProgressBar1->Max();
    int position = pixtarel::steppedPosition(ProgressBar1->Position(), maximum, result.height, 15);
    position = pixtarel::steppedPosition(position, maximum, 2 * std::int64_t{result.LabelCount}, 70);
    ProgressBar1->SetPosition(position);

    TBitmap &bitmap = *Image_Cur->Picture()->Bitmap();
    const int rows = std::min(result.height, bitmap.Height());
    const int columns = std::min(result.width, bitmap.Width());
    const std::span<const TColor, 17> palette(LabelPalette);
    for (int y = 0; y < rows; ++y)
        pixtarel::paintLabels(&result.labels[static_cast<std::size_t>(y) * result.width], columns, palette,
                              bitmap.ScanLine(y));
    if (rows > 0 && columns > 0)
        bitmap.Changed();
    ProgressBar1->SetPosition(pixtarel::steppedPosition(position, maximum, result.LabelCount, 90));

    ProgressBar1->SetPosition(static_cast<long long>(ImageWidth) * ImageHeight);
    StatusBar1->SetFontSize(12);
    StatusBar1->SetFontName(QStringLiteral("Microsoft Sans Serif"));
    StatusBar1->Panels(0)->SetText(QStringLiteral("Label number: ") + QString::number(result.regionCount() - 1));
    Image_Cur->SetVisible(true);
    std::this_thread::sleep_for(labelingPause);
    ProgressBar1->SetPosition(0);
}
