#include "shell/Unit1.h"

#include "platform/StrToInt.h"
#include "ops/segment/LabelColours.h"

#include <QFont>

#include <algorithm>
#include <iterator>
#include <ctime>

TForm1 *Form1 = nullptr;

namespace {

// The prompt texts: enter the magnification factor, the threshold value,
// the number of noise points.
const QString kFactorPrompt = QStringLiteral("輸入倍數大小:");
const QString kThresholdPrompt = QStringLiteral("輸入分界值:");
const QString kNoisePrompt = QStringLiteral("輸入雜訊點數:");

enum PromptModes { kZeroOrder = 0, kFirstOrder = 1, kThreshold = 2, kNoise = 3 };

// The integer part of a typed value held in single precision. The largest
// typed integers round to 2^31, which no signed 32-bit value holds: they
// saturate instead of wrapping to the most negative value.
int integerPart(float value)
{
    if (value >= 2147483648.0f)
        return INT32_MAX;
    return static_cast<int>(value);
}

} // namespace

TForm1::TForm1(QWidget *Owner) : TForm(Owner)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pixtarel"));
    setGeometry(186, 182, 614, 464);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    QWidget *client = ClientArea();
    Image_Org = new TImage(client, "Image_Org", QRect(0, 0, 137, 105));
    Image_Cur = new TImage(client, "Image_Cur", QRect(288, 0, 105, 105));
    OpenDialog1 = std::make_unique<TOpenDialog>(this, TFileDialog::Kind::Open, QString());
    SaveDialog1 = std::make_unique<TSaveDialog>(this, TFileDialog::Kind::Save, QStringLiteral("*.bmp"));

    StatusBar1 = new TStatusBar(this, "StatusBar1", 29, {{150, false}, {158, true}, {50, false}});
    SetBottomBar(StatusBar1);
    StatusBar1->OnDrawPanel = [this](TStatusBar *bar, TStatusPanel *panel, const QRect &rect) {
        StatusBar1DrawPanel(bar, panel, rect);
    };
    ProgressBar1 = new TProgressBar(client, "ProgressBar1", QRect(440, 312, 150, 16));
    Button1 = new TButton(client, "Button1", QRect(448, 352, 75, 25), QStringLiteral("Start"));
    Button1->Hide();
    Button1->OnClick = [this](TObject *sender) { Button1Click(sender); };
    Edit1 = new TEdit(client, "Edit1", QRect(320, 352, 121, 24));
    Edit1->Hide();
    Edit1->setFont(QFont(QStringLiteral("MS Sans Serif"), 10));

    buildMenu();

    std::copy(std::begin(pixtarel::kLabelPalette), std::end(pixtarel::kLabelPalette), LabelPalette);
    noiseSeed = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
}

TForm1::~TForm1() = default;

// All menu wiring in one place: captions in menu order, each item to its handler.
void TForm1::buildMenu()
{
    MainMenu1 = std::make_unique<TMainMenu>(menuBar());
    const auto item = [this](QMenu *menu, const char *name, const char *caption, void (TForm1::*handler)(TObject *)) {
        TMenuItem *added = MainMenu1->AddItem(menu, name, QString::fromUtf8(caption));
        added->OnClick = [this, handler](TObject *sender) { (this->*handler)(sender); };
        return added;
    };
    Nfile = MainMenu1->AddMenu("Nfile", QStringLiteral("File"));
    Nopen = item(Nfile, "Nopen", "Open", &TForm1::OpenClick);
    Save1 = item(Nfile, "Save1", "Save", &TForm1::Save1Click);
    N3 = item(Nfile, "N3", "Close", &TForm1::CloseClick);

    N4 = MainMenu1->AddMenu("N4", QStringLiteral("Preprocess"));
    Addnoise1 = item(N4, "Addnoise1", "Add gausian noise", &TForm1::Addnoise1Click);
    IGSquantization1 = item(N4, "IGSquantization1", "IGS quantization", &TForm1::IGSquantizationClick);
    Generalquantization = item(N4, "Generalquantization", "Uniform quantization", &TForm1::UniformquantizationClick);
    Complement1 = item(N4, "Complement1", "Complement", &TForm1::Complement1Click);
    Meanfilter1 = item(N4, "Meanfilter1", "Mean filter", &TForm1::Meanfilter1Click);
    Midpointfiliter1 = item(N4, "Midpointfiliter1", "Midpoint filiter", &TForm1::Midpointfiliter1Click);
    Mediamfilter1 = item(N4, "Mediamfilter1", "Mediam filter", &TForm1::Mediamfilter1Click);
    Enlargement1 = MainMenu1->AddMenu("Enlargement1", QStringLiteral("Enlargement"), N4);
    ZeroOrder1 = item(Enlargement1, "ZeroOrder1", "Zero Order", &TForm1::ZeroOrder1Click);
    FirstOrder1 = item(Enlargement1, "FirstOrder1", "First Order", &TForm1::FirstOrder1Click);
    Thresholding1 = item(N4, "Thresholding1", "Thresholding", &TForm1::Thresholding1Click);
    Histogramequalization1 = item(N4, "Histogramequalization1", "Histogram equalization",
                                  &TForm1::Histogramequalization1Click);

    Edgedetection1 = MainMenu1->AddMenu("Edgedetection1", QStringLiteral("Edge detection"));
    Prewitt1 = item(Edgedetection1, "Prewitt1", "Prewitt", &TForm1::Prewitt1Click);

    Segmentation1 = MainMenu1->AddMenu("Segmentation1", QStringLiteral("Segmentation"));
    Labelingbinary1 = item(Segmentation1, "Labelingbinary1", "Binary Image Labeling", &TForm1::LabelingbinaryClick);
}

void TForm1::CloseClick(TObject *)
{
    Close();
}

// Runs at every paint of panel 1: the progress bar fills it, the edit box
// and the Start button sit to the right of the prompt text in panel 2.
void TForm1::StatusBar1DrawPanel(TStatusBar *, TStatusPanel *, const QRect &Rect)
{
    const int h = Rect.bottom() + 1 - Rect.top();
    ProgressBar1->SetParent(StatusBar1);
    ProgressBar1->setGeometry(Rect.left() + 2, Rect.top(), ProgressBar1->Width(), h);
    StatusBar1->SetFontSize(12);
    Edit1->SetParent(StatusBar1);
    Edit1->setGeometry(Rect.left() + 263, Rect.top(), Edit1->Width(), h);
    Button1->SetParent(StatusBar1);
    Button1->setGeometry(Rect.left() + 386, Rect.top(), Button1->Width(), h);
}

void TForm1::armPrompt(int mode, const QString &text)
{
    StatusBar1->Panels(2)->SetText(text);
    Edit1->Show();
    Button1->Show();
    PromptMode = mode;
}

void TForm1::closePrompt()
{
    Edit1->Hide();
    Button1->Hide();
    StatusBar1->Panels(2)->SetText(QString());
}

void TForm1::ZeroOrder1Click(TObject *)
{
    armPrompt(kZeroOrder, kFactorPrompt);
}

void TForm1::FirstOrder1Click(TObject *)
{
    armPrompt(kFirstOrder, kFactorPrompt);
}

void TForm1::Thresholding1Click(TObject *)
{
    armPrompt(kThreshold, kThresholdPrompt);
}

void TForm1::Addnoise1Click(TObject *)
{
    armPrompt(kNoise, kNoisePrompt);
}

void TForm1::Button1Click(TObject *)
{
    Image_Cur->SetVisible(true);
    const int n = StrToInt(Edit1->Text()); // a refused text leaves the prompt open
    PromptValue = static_cast<float>(n);
    if (PromptMode == kFirstOrder && n != 1)
        EnlargeFirstOrder(PromptValue);
    if (PromptMode == kZeroOrder && n != 1)
        EnlargeZeroOrder(integerPart(PromptValue));
    if (PromptMode == kThreshold)
        ThresholdImage(integerPart(PromptValue));
    if (PromptMode == kNoise)
        AddImpulseNoise(n);
    if (n == 1) {
        Edit1->Hide();
        Button1->Hide();
    }
}
