#include "batch/Batch.h"

#include "shell/Unit1.h"

#include <QAction>
#include <QElapsedTimer>

#include <array>

namespace pixtarel::batch {
namespace {

struct StepWord {
    const char *word;
    Step::Kind kind;
    const char *item;
    bool takesValue;
};

constexpr std::array kSteps = {
    StepWord{"igs", Step::Kind::Menu, "IGSquantization1", false},
    StepWord{"uniform", Step::Kind::Menu, "Generalquantization", false},
    StepWord{"complement", Step::Kind::Menu, "Complement1", false},
    StepWord{"threshold", Step::Kind::Prompt, "Thresholding1", true},
    StepWord{"noise", Step::Kind::Prompt, "Addnoise1", true},
    StepWord{"equalize", Step::Kind::Menu, "Histogramequalization1", false},
    StepWord{"mean", Step::Kind::Menu, "Meanfilter1", false},
    StepWord{"median", Step::Kind::Menu, "Mediamfilter1", false},
    StepWord{"midpoint", Step::Kind::Menu, "Midpointfiliter1", false},
    StepWord{"prewitt", Step::Kind::Menu, "Prewitt1", false},
    StepWord{"zero-order", Step::Kind::Prompt, "ZeroOrder1", true},
    StepWord{"first-order", Step::Kind::Prompt, "FirstOrder1", true},
    StepWord{"label", Step::Kind::Menu, "Labelingbinary1", false},
    StepWord{"open", Step::Kind::Open, "Nopen", true},
    StepWord{"save", Step::Kind::Save, "Save1", true},
};

Parsed misuse(const QString &problem)
{
    return {Parsed::Action::Misuse, {}, problem};
}

std::optional<Step> parseStep(const QString &text)
{
    const qsizetype equals = text.indexOf(QLatin1Char('='));
    const QString word = equals < 0 ? text : text.left(equals);
    for (const StepWord &known : kSteps) {
        if (word != QLatin1String(known.word) || (equals >= 0) != known.takesValue)
            continue;
        Step step{known.kind, text, QString::fromLatin1(known.item), text.mid(equals + 1)};
        step.printsPanel = word == QLatin1String("label");
        if (!known.takesValue)
            step.value.clear();
        // A typed value may be anything (the prompt refuses it); a file may not be empty.
        if ((known.kind == Step::Kind::Open || known.kind == Step::Kind::Save) && step.value.isEmpty())
            return std::nullopt;
        return step;
    }
    return std::nullopt;
}

void print(std::FILE *to, const QString &text)
{
    std::fputs(text.toUtf8().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

} // namespace

QString usage()
{
    return QStringLiteral(
        "Usage: pixtarel-batch [--seed N] INPUT STEP...\n"
        "Opens INPUT and runs each STEP in order, as the same menu command would in the window.\n"
        "\n"
        "Steps:\n"
        "  igs, uniform            IGS or uniform quantization of the picture as loaded\n"
        "  complement              complement of the working image\n"
        "  threshold=T             thresholding at T\n"
        "  noise=N                 N impulse-noise points\n"
        "  equalize                histogram equalization\n"
        "  mean, median, midpoint  3 x 3 mean, median and midpoint filters\n"
        "  prewitt                 Prewitt edges\n"
        "  zero-order=A            zero-order enlargement by A\n"
        "  first-order=B           first-order enlargement by B\n"
        "  label                   binary image labeling; prints \"Label number: N\"\n"
        "  open=FILE               opens another picture\n"
        "  save=FILE               saves what the result view shows; FILE's extension picks the\n"
        "                          format (.bmp, .png, ...), and none is added\n"
        "\n"
        "Options:\n"
        "  --seed N    seeds the noise with N (0 to 4294967295) instead of the time\n"
        "  --help      shows this help\n"
        "  --version   shows the version\n"
        "\n"
        "Exit status: 0 done, 1 a step failed (its message is on standard error),\n"
        "2 the command line was not understood.");
}

Parsed parse(const QStringList &arguments)
{
    Parsed parsed{Parsed::Action::Run, {}, {}};
    qsizetype i = 0;
    for (; i < arguments.size() && arguments[i].startsWith(QLatin1String("--")); ++i) {
        const QString &option = arguments[i];
        if (option == QLatin1String("--help"))
            return {Parsed::Action::Help, {}, {}};
        if (option == QLatin1String("--version"))
            return {Parsed::Action::Version, {}, {}};
        if (option != QLatin1String("--seed"))
            return misuse(QStringLiteral("unknown option %1").arg(option));
        if (++i == arguments.size())
            return misuse(QStringLiteral("--seed needs a number"));
        bool ok = false;
        const qulonglong seed = arguments[i].toULongLong(&ok);
        if (!ok || seed > UINT32_MAX || !arguments[i].front().isDigit())
            return misuse(QStringLiteral("--seed takes a number from 0 to 4294967295, not '%1'").arg(arguments[i]));
        parsed.command.seed = static_cast<std::uint32_t>(seed);
    }
    if (i == arguments.size())
        return misuse(QStringLiteral("no input picture"));
    parsed.command.input = arguments[i++];
    if (i == arguments.size())
        return misuse(QStringLiteral("no step to run"));
    for (; i < arguments.size(); ++i) {
        std::optional<Step> step = parseStep(arguments[i]);
        if (!step)
            return misuse(QStringLiteral("unknown step '%1'").arg(arguments[i]));
        parsed.command.steps.push_back(*step);
    }
    return parsed;
}

int run(const Command &command, std::FILE *out, std::FILE *err, bool showProgress)
{
    TForm1 form(nullptr);
    Form1 = &form;
    QStringList shown;
    TApplication::hooks().message = [&shown](const QString &text, const QString &) { shown.append(text); };
    TApplication::hooks().confirm = [](const QString &) { return true; };
    form.labelingPause = std::chrono::milliseconds(0);
    if (command.seed)
        form.noiseSeed = [seed = *command.seed] { return seed; };

    const auto click = [&form](const QString &item) { form.findChild<QAction *>(item)->trigger(); };
    const auto perform = [&](const Step &step) {
        switch (step.kind) {
        case Step::Kind::Menu:
            click(step.item);
            break;
        case Step::Kind::Prompt:
            click(step.item);
            form.Edit1->setText(step.value);
            form.Button1->click();
            break;
        case Step::Kind::Open:
            form.OpenDialog1->setScript([file = step.value] { return std::optional<QString>(file); });
            click(step.item);
            break;
        case Step::Kind::Save:
            TApplication::Call([&] { form.SaveRightView(step.value); });
            break;
        }
    };

    std::vector<Step> steps = command.steps;
    steps.insert(steps.begin(), Step{Step::Kind::Open, QStringLiteral("open=") + command.input,
                                     QStringLiteral("Nopen"), command.input});
    int status = 0;
    for (std::size_t i = 0; i < steps.size() && status == 0; ++i) {
        QElapsedTimer timer;
        timer.start();
        if (showProgress)
            std::fprintf(err, "[%zu/%zu] %s ...", i + 1, steps.size(), steps[i].word.toUtf8().constData());
        perform(steps[i]);
        if (showProgress)
            std::fprintf(err, " %.2f s\n", static_cast<double>(timer.elapsed()) / 1000.0);
        if (!shown.isEmpty()) {
            print(err, shown.join(QLatin1Char('\n')));
            status = 1;
        } else if (steps[i].printsPanel) {
            print(out, form.StatusBar1->Panels(0)->Text());
        }
    }
    TApplication::hooks() = {};
    Form1 = nullptr;
    return status;
}

} // namespace pixtarel::batch
