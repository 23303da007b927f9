#include "document/BatchLine.h"

#include "core/FileName.h"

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

namespace {

// A word as /bin/sh reads it back exactly: as it is when made only of
// characters no shell treats specially, otherwise in single quotes, which
// keep every character but the quote itself. Bytes of a file name that are
// not UTF-8 are made by printf, so that the line stays text that can be
// copied, pasted and saved.
QString shellWord(const QString &word)
{
    static const QRegularExpression plain(QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9_./=:,+-]+")));
    if (plain.match(word).hasMatch())
        return word;
    QString quoted;
    bool inQuotes = false, inBytes = false;
    const auto quotes = [&](bool wanted) {
        if (inQuotes != wanted)
            quoted += QLatin1Char('\'');
        inQuotes = wanted;
    };
    const auto bytes = [&](bool wanted) {
        if (inBytes != wanted)
            quoted += wanted ? QStringLiteral("\"$(printf '") : QStringLiteral("')\"");
        inBytes = wanted;
    };
    for (const QChar c : word) {
        if (isNameByte(c.unicode())) {
            quotes(false);
            bytes(true);
            quoted += QStringLiteral("\\%1").arg(c.unicode() - 0xDC00, 3, 8, QLatin1Char('0'));
        } else if (c == QLatin1Char('\'')) {
            bytes(false);
            quotes(false);
            quoted += QStringLiteral("\\'");
        } else {
            bytes(false);
            quotes(true);
            quoted += c;
        }
    }
    bytes(false);
    quotes(false);
    return quoted.isEmpty() ? QStringLiteral("''") : quoted;
}

// A line of a comment: a line break would end it.
QString commentText(QString text)
{
    for (QChar &c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            c = QLatin1Char(' ');
        else if (isNameByte(c.unicode()))
            c = QChar::ReplacementCharacter;
    return text;
}

} // namespace

QString shellLine(const QStringList &words)
{
    QStringList quoted;
    for (const QString &word : words)
        quoted << shellWord(word);
    return quoted.join(QLatin1Char(' '));
}

QString batchScript(const Document &document, const QString &saveAs)
{
    QString script = QStringLiteral("#!/bin/sh\n"
                                    "# Redoes with pixtarel-batch what was done to %1 since it was opened,\n"
                                    "# and saves what the right view then showed as %2.\n"
                                    "set -- %3\n")
                         .arg(commentText(document.path()), commentText(saveAs), shellLine({document.path()}));
    int number = 0;
    for (const Step &step : document.steps())
        script += QStringLiteral("# %1. %2\nset -- \"$@\" %3\n")
                      .arg(++number)
                      .arg(commentText(step.line()), shellLine(stepWords(step)));
    return script + QStringLiteral("exec pixtarel-batch -- \"$@\" %1\n").arg(shellLine({QStringLiteral("save=") + saveAs}));
}

} // namespace pixtarel
