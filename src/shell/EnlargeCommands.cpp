// Preprocess, Enlargement: zero order and first order.
#include "Unit1.h"

void TForm1::EnlargeZeroOrder(int) { closePrompt(); }
void TForm1::EnlargeFirstOrder(float) { closePrompt(); }
