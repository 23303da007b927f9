// The JSON form the batch tool prints, held to its schema: each object an
// explanation, labeling's count, or compare=FILE's summary and differences,
// with the fields the README's table names and values of the kinds it says.
// Every batch test that asks for JSON checks each line it gets here.
#pragma once

#include "core/Explanation.h"
#include "document/Commands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace jsonschema {

// An explanation's fields and labeling's count, as the README's table of the
// JSON form names them: the objects the batch tool prints are held to these.
inline const QStringList kExplanationFields{"version", "command", "parameter", "typed", "reads", "x", "y", "notes",
                                     "parts", "value", "rgb", "area", "grids"};
inline const QStringList kPartFields{"title", "steps"};
// numbers is an object of its own, with one list for the words and one for the value; stepProblem
// descends into it.
inline const QStringList kStepFields{"words", "value", "numbers"};
inline const QStringList kGridFields{"title", "columns", "rows", "cells", "results"};
// numbers covers the weight and the product of the cell; the other fields are held to being
// present.
inline const QStringList kCellFields{"x", "y", "value", "weight", "product", "mark", "numbers"};
inline const QStringList kCountFields{"label number", "version"};
// compare=FILE's summary, each slip in it, and each difference after it.
inline const QStringList kSummaryFields{"version", "compare", "identical", "differing", "largest", "channel",
                                        "first", "summary", "command", "slips", "ranking"};
inline const QStringList kShareFields{"slip", "pixels", "share"};
inline const QStringList kDifferenceFields{"version", "difference", "exact", "file", "slips", "says", "explanation"};

// What is wrong with a value of the JSON form, or nothing.
inline QString hasFields(const QJsonValue &value, QStringList wanted, const QString &what)
{
    // A missing field reads as an undefined value, which is no object either, so callers may pass
    // the result of a lookup without testing it first.
    if (!value.isObject())
        return what + " is not an object";
    // Both lists are sorted, so the order of the fields does not matter, but a missing field and
    // an extra one both fail. A part with title, steps and note is refused just as one with title
    // alone. wanted is a copy, so the shared constant keeps its order.
    QStringList keys = value.toObject().keys();
    keys.sort();
    wanted.sort();
    return keys == wanted ? QString() : QStringLiteral("%1 has the fields %2, not %3").arg(what, keys.join(','), wanted.join(','));
}

// Goes by the number and not by how it is written: 3 and 3.0 pass, 3.5 fails. A text such as "3",
// null and a missing field fail at isDouble before the comparison.
inline bool isWhole(const QJsonValue &value)
{
    return value.isDouble() && value.toDouble() == std::floor(value.toDouble());
}

// A text and its numbers: every number a plain JSON number.
inline QString numbersProblem(const QJsonObject &numbers, const QStringList &texts, const QString &what)
{
    // The object must have one list for each of the texts and nothing else, so a step is asked for
    // words and value, and a grid's cell for weight and product.
    if (const QString wrong = hasFields(numbers, texts, what + " numbers"); !wrong.isEmpty())
        return wrong;
    for (const QString &text : texts) {
        if (!numbers[text].isArray())
            return what + " numbers of " + text + " are not a list";
        // An empty list passes: a text without numbers in it still has its entry.
        for (const QJsonValue &number : numbers[text].toArray())
            if (!number.isDouble())
                return what + " numbers of " + text + " hold something other than a number";
    }
    return {};
}

inline QString stepProblem(const QJsonValue &step, const QString &what)
{
    // The fields come first, so that the lookups below find what they name and a failure says
    // which field is missing or extra.
    if (const QString wrong = hasFields(step, kStepFields, what); !wrong.isEmpty())
        return wrong;
    if (!step[QStringLiteral("words")].isString() || !step[QStringLiteral("value")].isString())
        return what + ": words and value are not texts";
    return numbersProblem(step[QStringLiteral("numbers")].toObject(), {"words", "value"}, what);
}

inline QString explanationProblem(const QJsonObject &o)
{
    if (const QString wrong = hasFields(o, kExplanationFields, QStringLiteral("an explanation")); !wrong.isEmpty())
        return wrong;
    // toInt gives -1 for a version that is missing, a text or not whole, so such a version does
    // not pass as 0.
    if (o[QStringLiteral("version")].toInt(-1) != pixtarel::kExplanationJsonVersion)
        return QStringLiteral("the version is not %1").arg(pixtarel::kExplanationJsonVersion);
    // null stands for no command. A text must be a word that the program's own command table
    // finds, so the schema follows that table without a list of its own.
    const QJsonValue command = o[QStringLiteral("command")];
    if (!command.isNull() && !(command.isString() && pixtarel::commandByWord(command.toString())))
        return QStringLiteral("the command is not a step word of the batch tool");
    for (const char *number : {"parameter", "typed"})
        if (!o[number].isNull() && !isWhole(o[number]))
            return QStringLiteral("%1 is neither a whole number nor null").arg(number);
    if (!o[QStringLiteral("reads")].isNull()
        && !QStringList{"file", "as loaded", "working"}.contains(o[QStringLiteral("reads")].toString()))
        return QStringLiteral("reads names no picture");
    // The command and the picture it read come as a pair: both null or both given. One alone fails
    // here even where each passed its own check above.
    if (command.isNull() != o[QStringLiteral("reads")].isNull())
        return QStringLiteral("a command without the picture it read, or the other way round");
    if (!isWhole(o[QStringLiteral("x")]) || !isWhole(o[QStringLiteral("y")]))
        return QStringLiteral("x and y are not whole numbers");
    for (const QJsonValue &note : o[QStringLiteral("notes")].toArray())
        if (!note.isString())
            return QStringLiteral("a note is not a text");
    for (const QJsonValue &part : o[QStringLiteral("parts")].toArray()) {
        if (const QString wrong = hasFields(part, kPartFields, QStringLiteral("a part")); !wrong.isEmpty())
            return wrong;
        for (const QJsonValue &step : part[QStringLiteral("steps")].toArray())
            if (const QString wrong = stepProblem(step, QStringLiteral("a step")); !wrong.isEmpty())
                return wrong;
    }
    const QJsonValue value = o[QStringLiteral("value")];
    const QJsonValue rgb = o[QStringLiteral("rgb")];
    // value and rgb give the same pixel twice, as named fields and as a list, and must be null
    // together.
    if (value.isNull() != rgb.isNull())
        return QStringLiteral("value and rgb disagree on whether there is a value");
    if (!value.isNull()) {
        if (const QString wrong = hasFields(value, {"red", "green", "blue"}, QStringLiteral("the value")); !wrong.isEmpty())
            return wrong;
        // The list is in the order red, green, blue: a value with red 10, green 20 and blue 30
        // needs [10, 20, 30]. Equality with the named fields comes first, so the byte check below
        // covers both forms.
        const QJsonArray channels = rgb.toArray();
        if (channels.size() != 3 || channels[0] != value[QStringLiteral("red")]
            || channels[1] != value[QStringLiteral("green")] || channels[2] != value[QStringLiteral("blue")])
            return QStringLiteral("rgb is not the value's red, green and blue");
        for (const QJsonValue &channel : channels)
            if (!isWhole(channel) || channel.toInt() < 0 || channel.toInt() > 255)
                return QStringLiteral("a channel of the value is not a byte");
        // A pixel that has a value was made by some command; without a value, the command may be
        // null or not.
        if (command.isNull())
            return QStringLiteral("a value made by no command");
    }
    // null means that no area is given, which is allowed; an area that is given must have its four
    // fields.
    if (!o[QStringLiteral("area")].isNull())
        if (const QString wrong = hasFields(o[QStringLiteral("area")], {"x", "y", "width", "height"}, QStringLiteral("the area"));
            !wrong.isEmpty())
            return wrong;
    for (const QJsonValue &grid : o[QStringLiteral("grids")].toArray()) {
        if (const QString wrong = hasFields(grid, kGridFields, QStringLiteral("a grid")); !wrong.isEmpty())
            return wrong;
        const QJsonArray cells = grid[QStringLiteral("cells")].toArray();
        // The cells are one flat list, so a grid of 3 columns and 3 rows needs exactly 9 of them,
        // whatever each cell holds.
        if (cells.size() != grid[QStringLiteral("columns")].toInt() * grid[QStringLiteral("rows")].toInt())
            return QStringLiteral("a grid's cells do not fill its columns and rows");
        for (const QJsonValue &cell : cells) {
            if (const QString wrong = hasFields(cell, kCellFields, QStringLiteral("a cell")); !wrong.isEmpty())
                return wrong;
            if (const QString wrong = numbersProblem(cell[QStringLiteral("numbers")].toObject(), {"weight", "product"},
                                                     QStringLiteral("a cell"));
                !wrong.isEmpty())
                return wrong;
        }
        // A result has the same form as a step of a part, so the same check serves both.
        for (const QJsonValue &result : grid[QStringLiteral("results")].toArray())
            if (const QString wrong = stepProblem(result, QStringLiteral("a grid's result")); !wrong.isEmpty())
                return wrong;
    }
    return {};
}

// Whole comes first: 12.5 fails there, before toInt could turn it into a default. 0 and 255 pass,
// -1 and 256 fail.
inline bool isByte(const QJsonValue &value)
{
    return isWhole(value) && value.toInt() >= 0 && value.toInt() <= 255;
}

// Used for the two kinds of object that a comparison prints; the explanation inside a difference
// carries a version as well, which explanationProblem checks.
inline QString versionProblem(const QJsonObject &o, const QString &what)
{
    return o[QStringLiteral("version")].toInt(-1) == pixtarel::kExplanationJsonVersion
        ? QString()
        : QStringLiteral("%1 is not of version %2").arg(what).arg(pixtarel::kExplanationJsonVersion);
}

// Holds a place to whole coordinates from 0. The picture's size is not known here, so no upper
// bound is checked.
inline QString placeProblem(const QJsonValue &place, const QString &what)
{
    if (const QString wrong = hasFields(place, {"x", "y"}, what); !wrong.isEmpty())
        return wrong;
    return isWhole(place[QStringLiteral("x")]) && isWhole(place[QStringLiteral("y")]) && place[QStringLiteral("x")].toInt() >= 0
            && place[QStringLiteral("y")].toInt() >= 0
        ? QString()
        : what + " is not a pixel";
}

// The three channels may come in any order in the object, but all must be there and each must be a
// byte.
inline QString rgbProblem(const QJsonValue &value, const QString &what)
{
    if (const QString wrong = hasFields(value, {"red", "green", "blue"}, what); !wrong.isEmpty())
        return wrong;
    for (const char *channel : {"red", "green", "blue"})
        if (!isByte(value[channel]))
            return what + " has a channel that is not a byte";
    return {};
}

// An empty list passes, and so does an empty text in it.
inline QString textsProblem(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        return what + " is not a list";
    for (const QJsonValue &text : value.toArray())
        if (!text.isString())
            return what + " holds something other than a text";
    return {};
}

// compare=FILE's first object.
inline QString summaryProblem(const QJsonObject &o)
{
    if (const QString wrong = hasFields(o, kSummaryFields, QStringLiteral("a comparison's summary")); !wrong.isEmpty())
        return wrong;
    if (const QString wrong = versionProblem(o, QStringLiteral("a comparison's summary")); !wrong.isEmpty())
        return wrong;
    if (!o[QStringLiteral("compare")].isString() || !o[QStringLiteral("summary")].isString()
        || !o[QStringLiteral("ranking")].isString())
        return QStringLiteral("the file, the summary or the ranking is not a text");
    // Read as a double, which holds whole numbers beyond the range of an int exactly up to 2 to
    // the 53rd.
    const QJsonValue differing = o[QStringLiteral("differing")];
    if (!isWhole(differing) || differing.toDouble() < 0)
        return QStringLiteral("differing is not a count");
    // Worked out from the count, and then the measure for the fields below: identical, largest,
    // channel and first must all tell the same story as differing.
    const bool identical = differing.toDouble() == 0;
    if (!o[QStringLiteral("identical")].isBool() || o[QStringLiteral("identical")].toBool() != identical)
        return QStringLiteral("identical does not say whether no pixel differs");
    // With no differing pixel the largest difference must be 0, and with one or more it must be 1
    // to 255.
    if (!isByte(o[QStringLiteral("largest")]) || (o[QStringLiteral("largest")].toInt() == 0) != identical)
        return QStringLiteral("the largest difference is not a byte, or disagrees with the count");
    const QJsonValue channel = o[QStringLiteral("channel")];
    // An identical file has no channel to name, so null is required there. Otherwise null fails
    // too, since it reads as an empty text, which is none of the three names.
    if (identical ? !channel.isNull() : !QStringList{"red", "green", "blue"}.contains(channel.toString()))
        return QStringLiteral("the channel is not where the largest difference is");
    if (identical ? !o[QStringLiteral("first")].isNull() : !placeProblem(o[QStringLiteral("first")], "the first").isEmpty())
        return QStringLiteral("the first difference is not a pixel, or given for an identical file");
    const QJsonValue command = o[QStringLiteral("command")];
    if (!command.isNull() && !(command.isString() && pixtarel::commandByWord(command.toString())))
        return QStringLiteral("the command is not a step word of the batch tool");
    if (!o[QStringLiteral("slips")].isArray())
        return QStringLiteral("the slips are not a list");
    // Starts at the number of differing pixels, which bounds the first slip, and then holds the
    // slip before. With 10 differing, 7, 7, 2 passes, 11 fails at once and 7, 8 fails at the
    // second. The slips are not summed, so one pixel may count for several.
    double before = differing.toDouble();
    for (const QJsonValue &slip : o[QStringLiteral("slips")].toArray()) {
        if (const QString wrong = hasFields(slip, kShareFields, QStringLiteral("a slip's share")); !wrong.isEmpty())
            return wrong;
        const QJsonValue pixels = slip[QStringLiteral("pixels")], share = slip[QStringLiteral("share")];
        if (!slip[QStringLiteral("slip")].isString() || !isWhole(pixels) || pixels.toDouble() < 0)
            return QStringLiteral("a slip's name or pixels are not a text and a count");
        if (pixels.toDouble() > before)
            return QStringLiteral("the slips are not in order, most pixels first, within the differing ones");
        before = pixels.toDouble();
        // The margin allows a share rounded to four decimals: 3 of 7 is 0.428571, so 0.4286 passes
        // and 0.428 does not. The divisor is at least 1, so an identical file, whose slips can
        // only have 0 pixels, needs a share of 0 and divides by no zero.
        if (!share.isDouble() || std::abs(share.toDouble() - pixels.toDouble() / std::max(differing.toDouble(), 1.0)) > 0.00005)
            return QStringLiteral("a slip's share is not its pixels over the differing ones");
    }
    return {};
}

// Each object after a comparison's summary: one differing pixel.
inline QString differenceProblem(const QJsonObject &o)
{
    if (const QString wrong = hasFields(o, kDifferenceFields, QStringLiteral("a difference")); !wrong.isEmpty())
        return wrong;
    if (const QString wrong = versionProblem(o, QStringLiteral("a difference")); !wrong.isEmpty())
        return wrong;
    if (const QString wrong = placeProblem(o[QStringLiteral("difference")], QStringLiteral("the difference"));
        !wrong.isEmpty())
        return wrong;
    for (const char *value : {"exact", "file"})
        if (const QString wrong = rgbProblem(o[value], QString::fromLatin1(value)); !wrong.isEmpty())
            return wrong;
    // Compares the two objects as a whole. Both have passed rgbProblem, so they have the same
    // fields and can differ in a channel's value alone.
    if (o[QStringLiteral("exact")] == o[QStringLiteral("file")])
        return QStringLiteral("a difference where the values are the same");
    for (const char *texts : {"slips", "says"})
        if (const QString wrong = textsProblem(o[texts], QString::fromLatin1(texts)); !wrong.isEmpty())
            return wrong;
    // A difference carries a full explanation, held to the same rules as one printed alone. The
    // prefix added below tells a fault inside it from one of the difference.
    const QJsonValue explanation = o[QStringLiteral("explanation")];
    if (!explanation.isObject())
        return QStringLiteral("the explanation is not an object");
    if (const QString wrong = explanationProblem(explanation.toObject()); !wrong.isEmpty())
        return QStringLiteral("the difference's explanation: ") + wrong;
    // The pixel is named in both objects, and a reader may take it from either.
    if (explanation[QStringLiteral("x")] != o[QStringLiteral("difference")][QStringLiteral("x")]
        || explanation[QStringLiteral("y")] != o[QStringLiteral("difference")][QStringLiteral("y")])
        return QStringLiteral("the explanation is of another pixel");
    return {};
}

// Each object the tool prints, by the field that tells its kind.
inline QString schemaProblem(const QJsonObject &o)
{
    // The three fields asked for here each belong to one kind of object, so the order of the tests
    // does not matter. An explanation has none of them and is what remains, so an object of an
    // unknown kind fails as an explanation with the wrong fields.
    if (o.contains(QStringLiteral("label number"))) {
        if (const QString wrong = hasFields(o, kCountFields, QStringLiteral("labeling's count")); !wrong.isEmpty())
            return wrong;
        return isWhole(o[QStringLiteral("label number")]) && o[QStringLiteral("version")].toInt(-1) == pixtarel::kExplanationJsonVersion
            ? QString()
            : QStringLiteral("labeling's count is not a whole number of this version");
    }
    if (o.contains(QStringLiteral("compare")))
        return summaryProblem(o);
    if (o.contains(QStringLiteral("difference")))
        return differenceProblem(o);
    return explanationProblem(o);
}

// Every line of `out` as a JSON object, each checked against its schema: a
// line that is not an object stops the test, one that breaks its schema fails it.
inline QList<QJsonObject> checkedLines(const QString &out)
{
    QList<QJsonObject> objects;
    for (const QString &line : out.split(QLatin1Char('\n'))) {
        // The output ends with a line break, so the split leaves an empty piece at the end.
        if (line.isEmpty())
            continue;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        // Output that does not parse leaves nothing to hand to the caller, so the test program is
        // aborted with the line shown.
        if (error.error != QJsonParseError::NoError || !document.isObject())
            qFatal("not a JSON object: %s", qPrintable(line));
        const QString problem = schemaProblem(document.object());
        // qFail marks the running test as failed and goes on, so the object is still returned and
        // later lines are still checked. The QFAIL macro would return without a value, which this
        // function cannot do. The line is cut at 400 characters to keep the message readable.
        if (!problem.isEmpty())
            QTest::qFail(qPrintable(QStringLiteral("%1 in %2").arg(problem, line.left(400))), __FILE__, __LINE__);
        objects << document.object();
    }
    return objects;
}

} // namespace jsonschema
