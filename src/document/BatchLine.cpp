#include "document/BatchLine.h"

#include <QRegularExpression>

namespace pixtarel {

QStringList batchArguments(const Document &document, const QString &saveAs)
{
    QStringList arguments{QStringLiteral("--"), document.path()};
    for (const Step &step : document.steps()) {
        if (step.seed)
            arguments << QStringLiteral("seed=%1").arg(*step.seed);
        QString word = QString::fromLatin1(step.command->batchWord);
        if (step.command->prompt)
            word += QStringLiteral("=%1").arg(step.typed.whole);
        arguments << word;
    }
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

} // namespace pixtarel
