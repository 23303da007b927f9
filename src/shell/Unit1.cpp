#include "shell/Unit1.h"

#include "document/StrToInt.h"
#include "ops/segment/LabelColours.h"

#include <QFont>
#include <QLabel>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>
#include <iterator>

TForm1 *Form1 = nullptr;

using namespace pixtarel;

TForm1::TForm1(QWidget *Owner)
    : TForm(Owner), noiseSeed(session_.noiseSeed()), freeMemory(session_.freeMemory())
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Pixtarel"));
    setGeometry(186, 182, 614, 464);
    setFont(QFont(QStringLiteral("MS Sans Serif"), 8));

    views_ = new ViewArea(this);
    SetClientArea(views_, views_->client());
    QWidget *client = ClientArea();
    Image_Org = new PictureView(client, "Image_Org", QRect(0, 0, 137, 105));
    Image_Cur = new PictureView(client, "Image_Cur", QRect(288, 0, 105, 105));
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
    // Empty, the bar's groove takes the status bar's colour rather than an
    // edit box's white, which it would otherwise be taken for.
    QPalette groove = ProgressBar1->palette();
    groove.setColor(QPalette::Base, groove.color(QPalette::Window));
    ProgressBar1->setPalette(groove);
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
    PreviewCount1 = new QLabel(StatusBar1);
    PreviewCount1->setObjectName(QStringLiteral("PreviewCount1"));
    PreviewCount1->hide();
    CancelButton->Hide();
    CancelButton->OnClick = [this](TObject *) { cancelWork(); };
    escapeCancels_ = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escapeCancels_->setEnabled(false);
    connect(escapeCancels_, &QShortcut::activated, this, [this] { cancelWork(); });

    // A fresh window says how to begin.
    emptyHint_ = new QLabel(QStringLiteral("Open a picture: Ctrl+O, or drop one here."), client);
    emptyHint_->setObjectName(QStringLiteral("EmptyHint"));
    QFont hintFont = emptyHint_->font();
    hintFont.setPointSizeF(hintFont.pointSizeF() * 1.5);
    emptyHint_->setFont(hintFont);
    emptyHint_->move(16, 16);
    emptyHint_->adjustSize();

    buildMenu();
    buildFileMenu();
    watchMenuBarEscape();
    buildEditMenu();
    buildViewMenu();
    followSession();
    // F10 opens the first menu, as on other desktops; Qt itself only has Alt.
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this,
            [this] { menuBar()->setActiveAction(Nfile->menuAction()); });

    std::copy(std::begin(pixtarel::kLabelPalette), std::end(pixtarel::kLabelPalette), LabelPalette);
}

TForm1::~TForm1() = default;

namespace {

// Each row's menu item, the form's field for it and the handler it runs.
struct MenuItemOfRow {
    CommandId id;
    TMenuItem *TForm1::*field;
    void (TForm1::*handler)(TObject *);
};

constexpr MenuItemOfRow kMenuItems[] = {
    {CommandId::Open, &TForm1::Nopen, &TForm1::OpenClick},
    {CommandId::Save, &TForm1::Save1, &TForm1::Save1Click},
    {CommandId::ExportRegions, &TForm1::ExportRegions1, &TForm1::ExportRegions1Click},
    {CommandId::Close, &TForm1::N3, &TForm1::CloseClick},
    {CommandId::AddNoise, &TForm1::Addnoise1, &TForm1::Addnoise1Click},
    {CommandId::Igs, &TForm1::IGSquantization1, &TForm1::IGSquantizationClick},
    {CommandId::Uniform, &TForm1::Generalquantization, &TForm1::UniformquantizationClick},
    {CommandId::Complement, &TForm1::Complement1, &TForm1::Complement1Click},
    {CommandId::Mean, &TForm1::Meanfilter1, &TForm1::Meanfilter1Click},
    {CommandId::Midpoint, &TForm1::Midpointfiliter1, &TForm1::Midpointfiliter1Click},
    {CommandId::Median, &TForm1::Mediamfilter1, &TForm1::Mediamfilter1Click},
    {CommandId::ZeroOrder, &TForm1::ZeroOrder1, &TForm1::ZeroOrder1Click},
    {CommandId::FirstOrder, &TForm1::FirstOrder1, &TForm1::FirstOrder1Click},
    {CommandId::Threshold, &TForm1::Thresholding1, &TForm1::Thresholding1Click},
    {CommandId::Equalize, &TForm1::Histogramequalization1, &TForm1::Histogramequalization1Click},
    {CommandId::Prewitt, &TForm1::Prewitt1, &TForm1::Prewitt1Click},
    {CommandId::Label, &TForm1::Labelingbinary1, &TForm1::LabelingbinaryClick},
    {CommandId::UseResult, &TForm1::UseResult1, &TForm1::UseResult1Click},
};
static_assert(std::size(kMenuItems) == kCommandCount);

constexpr std::pair<const Menu *, QMenu *TForm1::*> kMenus[] = {
    {&kFileMenu, &TForm1::Nfile},
    {&kPreprocessMenu, &TForm1::N4},
    {&kEnlargementMenu, &TForm1::Enlargement1},
    {&kEdgeMenu, &TForm1::Edgedetection1},
    {&kSegmentationMenu, &TForm1::Segmentation1},
    {&kEditMenu, &TForm1::EditMenu1},
};

// The keys that trigger a command's menu item; empty when none do.
QList<QKeySequence> shortcuts(const Command &command)
{
    QKeySequence::StandardKey standard = QKeySequence::UnknownKey;
    switch (command.standardKey) {
    case StandardKey::Open: standard = QKeySequence::Open; break;
    case StandardKey::Save: standard = QKeySequence::Save; break;
    case StandardKey::Quit: standard = QKeySequence::Quit; break;
    case StandardKey::None: break;
    }
    QList<QKeySequence> keys = QKeySequence::keyBindings(standard);
    if (keys.isEmpty() && command.keys)
        keys << QKeySequence(QString::fromLatin1(command.keys), QKeySequence::PortableText);
    return keys;
}

} // namespace

// All menu wiring in one place: the command table's rows in menu order, each
// menu made when its first item is added, each item to its handler.
void TForm1::buildMenu()
{
    MainMenu1 = std::make_unique<TMainMenu>(menuBar());
    for (const MenuItemOfRow &row : kMenuItems) {
        const Command &command = pixtarel::command(row.id);
        TMenuItem *item = MainMenu1->AddItem(menuFor(*command.menu), command.item, QString::fromUtf8(command.caption));
        this->*row.field = item;
        menuItems_[static_cast<std::size_t>(row.id)] = item;
        item->setShortcuts(shortcuts(command));
        item->OnClick = [this, handler = row.handler](TObject *sender) {
            clearNote();
            (this->*handler)(sender);
        };
    }
}

QMenu *TForm1::menuFor(const Menu &menu)
{
    const auto found = std::find_if(std::begin(kMenus), std::end(kMenus),
                                    [&menu](const auto &entry) { return entry.first == &menu; });
    QMenu *&field = this->*found->second;
    if (!field)
        field = MainMenu1->AddMenu(menu.name, QString::fromUtf8(menu.caption),
                                   menu.parent ? menuFor(*menu.parent) : nullptr);
    return field;
}

// Runs at every paint of panel 1: the progress bar fills it, the edit box
// and the Start button sit to the right of the prompt text in panel 2, at
// their classic place or further right when the text needs more room.
void TForm1::StatusBar1DrawPanel(TStatusBar *, TStatusPanel *, const QRect &Rect)
{
    const int h = Rect.bottom() + 1 - Rect.top();
    ProgressBar1->setGeometry(Rect.left() + 2, Rect.top(), ProgressBar1->Width(), h);
    StatusBar1->SetFontSize(12);
    const QString prompt = StatusBar1->Panels(2)->Text();
    const int textEnd = StatusBar1->panelTextRect(2).left() + StatusBar1->fontMetrics().horizontalAdvance(prompt);
    const int editLeft = std::max(Rect.left() + 263, textEnd + 4);
    Edit1->setGeometry(editLeft, Rect.top(), Edit1->Width(), h);
    Button1->setGeometry(editLeft + 123, Rect.top(), Button1->Width(), h);
    CancelButton->setGeometry(Button1->geometry());
    PreviewCount1->setGeometry(Button1->geometry().right() + 10, Rect.top(),
                               std::max(0, StatusBar1->width() - Button1->geometry().right() - 30), h);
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
    armed_ = &command;
    thresholdMarkerChanged();
}

void TForm1::closePrompt()
{
    Edit1->Hide();
    Button1->Hide();
    StatusBar1->Panels(2)->SetText(QString());
    thresholdMarkerChanged();
}

// Start: the typed number goes to the worker of the armed command.
void TForm1::Button1Click(TObject *)
{
    Image_Cur->SetVisible(true);
    const int n = StrToInt(Edit1->Text()); // a refused text leaves the prompt open
    PromptValue = static_cast<float>(n);
    typed_ = Typed::of(n, PromptValue);
    if (!armed_)
        return;
    if (n == 1 && armed_->prompt->oneDoesNothing) {
        Edit1->Hide();
        Button1->Hide();
        return;
    }
    // Each prompted row's worker, with the value in the form it takes it.
    struct Worker {
        CommandId id;
        void (*start)(TForm1 &form);
    };
    static constexpr Worker kWorkers[] = {
        {CommandId::ZeroOrder, [](TForm1 &f) { f.EnlargeZeroOrder(f.typed_.integer); }},
        {CommandId::FirstOrder, [](TForm1 &f) { f.EnlargeFirstOrder(f.PromptValue); }},
        {CommandId::Threshold, [](TForm1 &f) { f.ThresholdImage(f.typed_.integer); }},
        {CommandId::AddNoise, [](TForm1 &f) { f.AddImpulseNoise(f.typed_.whole); }},
    };
    const auto worker = std::find_if(std::begin(kWorkers), std::end(kWorkers),
                                     [this](const Worker &w) { return w.id == armed_->id; });
    if (worker != std::end(kWorkers))
        worker->start(*this);
}

// Handlers: the four prompted commands arm the prompt, the others run.
void TForm1::Addnoise1Click(TObject *) { perform(command(CommandId::AddNoise)); }
void TForm1::IGSquantizationClick(TObject *) { perform(command(CommandId::Igs)); }
void TForm1::UniformquantizationClick(TObject *) { perform(command(CommandId::Uniform)); }
void TForm1::Complement1Click(TObject *) { perform(command(CommandId::Complement)); }
void TForm1::Meanfilter1Click(TObject *) { perform(command(CommandId::Mean)); }
void TForm1::Midpointfiliter1Click(TObject *) { perform(command(CommandId::Midpoint)); }
void TForm1::Mediamfilter1Click(TObject *) { perform(command(CommandId::Median)); }
void TForm1::ZeroOrder1Click(TObject *) { perform(command(CommandId::ZeroOrder)); }
void TForm1::FirstOrder1Click(TObject *) { perform(command(CommandId::FirstOrder)); }
void TForm1::Thresholding1Click(TObject *) { perform(command(CommandId::Threshold)); }
void TForm1::Histogramequalization1Click(TObject *) { perform(command(CommandId::Equalize)); }
void TForm1::Prewitt1Click(TObject *) { perform(command(CommandId::Prewitt)); }
void TForm1::LabelingbinaryClick(TObject *) { perform(command(CommandId::Label)); }

// The workers Start calls, each with its value in the form it takes it; the
// step records the number typed when the value came from it.
namespace {

Typed typedFor(std::int32_t value, const Typed &fromStart)
{
    return value == fromStart.integer ? fromStart : Typed::of(value);
}

} // namespace

void TForm1::EnlargeZeroOrder(int a)
{
    runCommand(command(CommandId::ZeroOrder), typedFor(a, typed_));
}

// A factor typed past 2^24 has no single-precision form: the refusal then
// quotes the number Start read, while b still decides and computes.
void TForm1::EnlargeFirstOrder(float b)
{
    const Typed typed = b == typed_.single ? typed_ : Typed::of(b >= 2147483648.0f ? INT32_MAX : static_cast<int>(b), b);
    runCommand(command(CommandId::FirstOrder), typed);
}

void TForm1::ThresholdImage(int t)
{
    runCommand(command(CommandId::Threshold), typedFor(t, typed_));
}

void TForm1::AddImpulseNoise(int count)
{
    runCommand(command(CommandId::AddNoise), Typed::of(count));
}
