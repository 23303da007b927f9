#include "document/BatchLine.h"

#include <QRegularExpression>

namespace pixtarel {

namespace {

// The words that redo one step: the seed it drew first, when it drew noise.
QStringList stepWords(const Step &step)
{
    QStringList words;
    if (step.seed)
        words << QStringLiteral("seed=%1").arg(*step.seed);
    QString word = QString::fromLatin1(step.command->batchWord);
    if (step.command->prompt)
        word += QStringLiteral("=%1").arg(step.typed.whole);
    return words << word;
}

} // namespace

QStringList batchArguments(const Document &document, const QString &saveAs)
{
    QStringList arguments{QStringLiteral("--"), document.path()};
    for (const Step &step : document.steps())
        arguments << stepWords(step);
    arguments << QStringLiteral("save=") + saveAs;
    return arguments;
}

QString shellLine(const QStringList &words)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./=:,+-]+$"));
    QStringList quoted;
    for (const QString &word : words)
        quoted << (plain.match(word).hasMatch()
                       ? word
                       : QLatin1Char('\'') + QString(word).replace(QLatin1String("'"), QLatin1String("'\\''"))
                             + QLatin1Char('\''));
    return quoted.join(QLatin1Char(' '));
}

QString batchScript(const Document &document, const QString &saveAs)
{
    // Comments hold no line breaks: a file name with one would end them.
    const auto comment = [](QString text) { return text.replace(QLatin1Char('\n'), QLatin1Char(' ')); };
    QString script = QStringLiteral("#!/bin/sh\n"
                                    "# Redoes with pixtarel-batch what was done to %1 since it was opened,\n"
                                    "# and saves what the right view then showed as %2.\n"
                                    "set -- %3\n")
                         .arg(comment(document.path()), comment(saveAs), shellLine({document.path()}));
    int number = 0;
    for (const Step &step : document.steps())
        script += QStringLiteral("# %1. %2\nset -- \"$@\" %3\n")
                      .arg(++number)
                      .arg(comment(step.line()), shellLine(stepWords(step)));
    return script + QStringLiteral("exec pixtarel-batch -- \"$@\" %1\n").arg(shellLine({QStringLiteral("save=") + saveAs}));
}

} // namespace pixtarel
