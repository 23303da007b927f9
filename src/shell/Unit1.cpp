#include "shell/Unit1.h"

#include "ops/segment/LabelColours.h"
#include "platform/StrToInt.h"

#include <QFont>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>
#include <ctime>
#include <iterator>

TForm1 *Form1 = nullptr;

using namespace pixtarel;

TForm1::TForm1(QWidget *Owner) : TForm(Owner)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pixtarel"));
    setGeometry(186, 182, 614, 464);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    QWidget *client = ClientArea();
    Image_Org = new TImage(client, "Image_Org", QRect(0, 0, 137, 105));
    Image_Cur = new TImage(client, "Image_Cur", QRect(288, 0, 105, 105));
    Views()->setViews(Image_Org, Image_Cur);
    OpenDialog1 = std::make_unique<TOpenDialog>(this, TFileDialog::Kind::Open,
                                                TFileDialog::PictureFilter(TFileDialog::Kind::Open));
    SaveDialog1 = std::make_unique<TSaveDialog>(this, TFileDialog::Kind::Save,
                                                TFileDialog::PictureFilter(TFileDialog::Kind::Save));
    setAcceptDrops(true);

    StatusBar1 = new TStatusBar(this, "StatusBar1", 29, {{150, false}, {158, true}, {50, false}});
    SetBottomBar(StatusBar1);
    StatusBar1->OnDrawPanel = [this](TStatusBar *bar, TStatusPanel *panel, const QRect &rect) {
        StatusBar1DrawPanel(bar, panel, rect);
    };
    // The progress bar and the prompt's controls live in the status bar;
    // each paint of panel 1 places them.
    ProgressBar1 = new TProgressBar(StatusBar1, "ProgressBar1", QRect(440, 312, 150, 16));
    Button1 = new TButton(StatusBar1, "Button1", QRect(448, 352, 75, 25), QStringLiteral("Start"));
    Button1->Hide();
    Button1->OnClick = [this](TObject *sender) { Button1Click(sender); };
    Edit1 = new TEdit(StatusBar1, "Edit1", QRect(320, 352, 121, 24));
    Edit1->Hide();
    Edit1->setFont(QFont(QStringLiteral("MS Sans Serif"), 10));
    // The prompt from the keyboard: Return presses Start, Escape closes the
    // prompt without running anything, Tab goes from the box to Start.
    Edit1->OnReturn = [this](TObject *) { Button1Click(Button1); };
    Edit1->OnEscape = Button1->OnEscape = [this](TObject *) { closePrompt(); };
    setTabOrder(Edit1, Button1);
    CancelButton = new TButton(StatusBar1, "CancelButton", Button1->geometry(), QStringLiteral("Cancel"));
    CancelButton->Hide();
    CancelButton->OnClick = [this](TObject *) { cancelWork(); };
    EscapeCancels = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    EscapeCancels->setEnabled(false);
    connect(EscapeCancels, &QShortcut::activated, this, [this] { cancelWork(); });

    buildMenu();
    buildViewMenu();
    // F10 opens the first menu, as on other desktops; Qt itself only has Alt.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(Nfile->menuAction()); });

    std::copy(std::begin(pixtarel::kLabelPalette), std::end(pixtarel::kLabelPalette), LabelPalette);
    noiseSeed = [] { return static_cast<std::uint32_t>(std::time(nullptr)); };
    freeMemory = availableMemory;
}

TForm1::~TForm1() = default;

// All menu wiring in one place: the command table's rows in menu order, each
// menu made when its first item is added, each item to its handler.
void TForm1::buildMenu()
{
    MainMenu1 = std::make_unique<TMainMenu>(menuBar());
    for (const Command &command : commands()) {
        TMenuItem *item = MainMenu1->AddItem(menuFor(*command.menu), command.item, QString::fromUtf8(command.caption));
        if (command.field)
            this->*command.field = item;
        item->setShortcuts(shortcuts(command));
        item->OnClick = [this, &command](TObject *sender) {
            clearSavedNote();
            if (command.handler)
                (this->*command.handler)(sender);
            else
                perform(command);
        };
    }
}

QMenu *TForm1::menuFor(const Menu &menu)
{
    QMenu *&field = this->*menu.field;
    if (!field)
        field = MainMenu1->AddMenu(menu.name, QString::fromUtf8(menu.caption),
                                   menu.parent ? menuFor(*menu.parent) : nullptr);
    return field;
}

// Runs at every paint of panel 1: the progress bar fills it, the edit box
// and the Start button sit to the right of the prompt text in panel 2.
void TForm1::StatusBar1DrawPanel(TStatusBar *, TStatusPanel *, const QRect &Rect)
{
    const int h = Rect.bottom() + 1 - Rect.top();
    ProgressBar1->setGeometry(Rect.left() + 2, Rect.top(), ProgressBar1->Width(), h);
    StatusBar1->SetFontSize(12);
    Edit1->setGeometry(Rect.left() + 263, Rect.top(), Edit1->Width(), h);
    Button1->setGeometry(Rect.left() + 386, Rect.top(), Button1->Width(), h);
    CancelButton->setGeometry(Button1->geometry());
}

void TForm1::perform(const Command &command)
{
    if (command.prompt)
        armPrompt(command);
    else
        runCommand(command, {});
}

void TForm1::armPrompt(const Command &command)
{
    StatusBar1->Panels(2)->SetText(QString::fromUtf8(command.prompt->text));
    const QString tooltip = QString::fromUtf8(command.prompt->tooltip);
    Edit1->setToolTip(tooltip);
    Button1->setToolTip(tooltip);
    Edit1->Show();
    Button1->Show();
    // Ready for typing: the old text selected, so a new value replaces it.
    Edit1->setFocus(Qt::OtherFocusReason);
    Edit1->selectAll();
    PromptMode = &command;
    thresholdMarkerChanged();
}

void TForm1::closePrompt()
{
    Edit1->Hide();
    Button1->Hide();
    StatusBar1->Panels(2)->SetText(QString());
    thresholdMarkerChanged();
}

void TForm1::Button1Click(TObject *)
{
    Image_Cur->SetVisible(true);
    const int typed = StrToInt(Edit1->Text()); // a refused text leaves the prompt open
    PromptValue = static_cast<float>(typed);
    if (!PromptMode)
        return;
    if (PromptMode->prompt->oneDoesNothing && typed == 1) {
        Edit1->Hide();
        Button1->Hide();
        return;
    }
    runCommand(*PromptMode, Typed::of(typed));
}

// Handlers: the four prompted commands arm the prompt, the others run.
void TForm1::Addnoise1Click(TObject *) { perform(*commandByItem(QStringLiteral("Addnoise1"))); }
void TForm1::IGSquantizationClick(TObject *) { perform(*commandByItem(QStringLiteral("IGSquantization1"))); }
void TForm1::UniformquantizationClick(TObject *) { perform(*commandByItem(QStringLiteral("Generalquantization"))); }
void TForm1::Complement1Click(TObject *) { perform(*commandByItem(QStringLiteral("Complement1"))); }
void TForm1::Meanfilter1Click(TObject *) { perform(*commandByItem(QStringLiteral("Meanfilter1"))); }
void TForm1::Midpointfiliter1Click(TObject *) { perform(*commandByItem(QStringLiteral("Midpointfiliter1"))); }
void TForm1::Mediamfilter1Click(TObject *) { perform(*commandByItem(QStringLiteral("Mediamfilter1"))); }
void TForm1::ZeroOrder1Click(TObject *) { perform(*commandByItem(QStringLiteral("ZeroOrder1"))); }
void TForm1::FirstOrder1Click(TObject *) { perform(*commandByItem(QStringLiteral("FirstOrder1"))); }
void TForm1::Thresholding1Click(TObject *) { perform(*commandByItem(QStringLiteral("Thresholding1"))); }
void TForm1::Histogramequalization1Click(TObject *)
{
    perform(*commandByItem(QStringLiteral("Histogramequalization1")));
}
void TForm1::Prewitt1Click(TObject *) { perform(*commandByItem(QStringLiteral("Prewitt1"))); }
void TForm1::LabelingbinaryClick(TObject *) { perform(*commandByItem(QStringLiteral("Labelingbinary1"))); }

void TForm1::EnlargeZeroOrder(int a)
{
    runCommand(*commandByItem(QStringLiteral("ZeroOrder1")), {.whole = a, .single = static_cast<float>(a), .integer = a});
}

void TForm1::EnlargeFirstOrder(float b)
{
    runCommand(*commandByItem(QStringLiteral("FirstOrder1")), {.whole = 0, .single = b, .integer = 0});
}

void TForm1::ThresholdImage(int t)
{
    runCommand(*commandByItem(QStringLiteral("Thresholding1")), {.whole = t, .single = static_cast<float>(t), .integer = t});
}

void TForm1::AddImpulseNoise(int count)
{
    runCommand(*commandByItem(QStringLiteral("Addnoise1")), Typed::of(count));
}
