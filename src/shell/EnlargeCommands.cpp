// Preprocess, Enlargement: zero order and first order. The enlarged picture is
// only shown: the right view's bitmap takes its size, while the working image
// and its size stay as they were, so a second enlargement starts afresh.
// A refused factor or a failed allocation throws before the view changes and
// before the prompt closes, so the user can type another factor.
#include "shell/Unit1.h"

#include "ops/enlarge/FirstOrder.h"
#include "ops/enlarge/ZeroOrder.h"

void TForm1::EnlargeZeroOrder(int a)
{
    const PixelRows enlarged = pixtarel::enlargeZeroOrder(Pixels_Cur, a);
    Image_Cur->Picture()->Bitmap()->SetSize(enlarged.width(), enlarged.height());
    ShowPixels(enlarged, enlarged.width(), enlarged.height());
    closePrompt();
}

void TForm1::EnlargeFirstOrder(float b)
{
    const PixelRows enlarged = pixtarel::enlargeFirstOrder(Pixels_Cur, b);
    Image_Cur->Picture()->Bitmap()->SetSize(enlarged.width(), enlarged.height());
    ShowPixels(enlarged, enlarged.width(), enlarged.height());
    closePrompt();
}
