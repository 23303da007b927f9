/*
 * Words the numbers of an explanation and writes a finished Explanation as plain text or as one
 * line of JSON. The small text functions return NumberedText, which carries the words together
 * with the numbers told in them. explanationText needs the words alone; explanationJson and
 * gridsJson give both, so a program need not parse the words. The JSON is put together by hand
 * from the writers in the unnamed namespace, with strings passing through quoted and step and cell
 * numbers through numberJson.
 */
#include "core/Explanation.h"
#include "core/ExplanationGridsJson.h"

#include <cmath>
#include <cstdio>

namespace pixtarel {

// Channels are numbered from blue up to red here; whatever is neither 1 nor 2 reads as Blue.
const char *channelName(int channel)
{
    switch (channel) {
    case 2: return "Red";
    case 1: return "Green";
    default: return "Blue";
    }
}

// Nine significant digits are enough to read the same single precision value back: 0.1f shows as
// 0.100000001.
NumberedText singleText(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
    return {text, value};
}

// Double precision needs 17 digits for the same: 0.1 shows as 0.10000000000000001.
NumberedText doubleText(double value)
{
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return {text, value};
}

// For words that differ from the number's usual form: the text is shown as given, and the exact
// value still travels beside it.
NumberedText shownAs(std::string text, ExplainNumber value)
{
    return {std::move(text), value};
}

NumberedText intText(std::int64_t value)
{
    return {std::to_string(value), value};
}

// A negative value is shown with a true minus sign, where intText has a hyphen; the number kept
// beside it is unchanged. The negation is done unsigned, as the lowest 64-bit value has no
// positive counterpart.
NumberedText signedText(std::int64_t value)
{
    return {value < 0 ? "−" + std::to_string(-static_cast<std::uint64_t>(value)) : std::to_string(value), value};
}

NumberedText withArticle(std::int64_t value)
{
    // Read aloud, 8, 11, 18 and what begins with eighty, eight hundred,
    // eleven thousand... start with a vowel.
    std::int64_t lead = value;
    // Cuts the value to its leading group of up to three digits, the one spoken first: 11000
    // becomes 11 and takes "an", 1800 becomes 1 and takes "a".
    while (lead >= 1000)
        lead /= 1000;
    const bool vowel = lead == 8 || lead == 11 || lead == 18 || (lead >= 80 && lead <= 89) || (lead >= 800 && lead <= 899);
    return (vowel ? "an " : "a ") + intText(value);
}

// The low eight bits, highest first, in two groups of four: 150 gives "1001 0110". The number is
// recorded once, not digit by digit.
NumberedText binaryText(int byte)
{
    NumberedText text;
    text.numbers.push_back(std::int64_t{byte});
    for (int bit = 7; bit >= 0; --bit) {
        text += (byte >> bit) & 1 ? '1' : '0';
        if (bit == 4)
            text += ' ';
    }
    return text;
}

// Empty when the pixel lies inside the result; otherwise an explanation that has a note but no
// value and no parts.
std::optional<Explanation> outsideOf(int width, int height, int x, int y)
{
    if (x >= 0 && y >= 0 && x < width && y < height)
        return std::nullopt;
    Explanation outside;
    outside.notes.push_back("The pixel " + placeText(x, y) + " lies outside the " + intText(width) + " × "
                            + intText(height) + " result: it has no value.");
    return outside;
}

// Gives red, green, blue whatever the order of the bytes in the row. The place is not checked and
// must lie inside the picture.
std::array<int, 3> rgbAt(const PixelRows &picture, int x, int y)
{
    const std::uint8_t *pixel = picture[y] + static_cast<std::ptrdiff_t>(x) * kBytesPerPixel;
    return {pixel[kRed], pixel[kGreen], pixel[kBlue]};
}

NumberedText placeText(int x, int y)
{
    return "(" + intText(x) + ", " + intText(y) + ")";
}

// Notes come first, then the parts with their steps, then the result. Origin, area and grids are
// left to the JSON form.
std::string explanationText(const Explanation &explanation)
{
    std::string text;
    for (const std::string &note : explanation.notes)
        text += note + '\n';
    for (const ExplainPart &part : explanation.parts) {
        text += part.title + ":\n";
        // A step without a value ends after its words, with no equals sign.
        for (const ExplainStep &step : part.steps)
            text += "  " + step.words + (step.value.empty() ? "" : " = " + step.value) + '\n';
    }
    if (explanation.value) {
        const auto &v = *explanation.value;
        text += "Result: R " + intText(v[0]) + ", G " + intText(v[1]) + ", B " + intText(v[2]) + '\n';
    }
    return text;
}

namespace {

std::string quoted(const std::string &text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                out += escaped;
            } else {
                out += c;
            }
        }
    }
    return out + '"';
}

// A number as JSON: whole numbers as they are, single and double precision
// values with as many digits as reading them back in their own precision
// needs; null for what JSON has no number for (infinities, NaN).
std::string numberJson(const ExplainNumber &number)
{
    if (const std::int64_t *whole = std::get_if<std::int64_t>(&number))
        return std::to_string(*whole);
    const double value = std::holds_alternative<float>(number) ? static_cast<double>(std::get<float>(number))
                                                               : std::get<double>(number);
    if (!std::isfinite(value))
        return "null";
    char text[40];
    std::snprintf(text, sizeof text, std::holds_alternative<float>(number) ? "%.9g" : "%.17g", value);
    return text;
}

std::string numbersJson(const NumberedText &text)
{
    std::string json = "[";
    for (std::size_t i = 0; i < text.numbers.size(); ++i)
        json += (i ? ", " : "") + numberJson(text.numbers[i]);
    return json + "]";
}

std::string stepJson(const ExplainStep &step)
{
    return "{\"words\": " + quoted(step.words) + ", \"value\": " + quoted(step.value)
        + ", \"numbers\": {\"words\": " + numbersJson(step.words) + ", \"value\": " + numbersJson(step.value) + "}}";
}

std::string optionalJson(const std::optional<std::int64_t> &value)
{
    return value ? std::to_string(*value) : "null";
}

} // namespace

// The keys are the same for any explanation: what is absent is written as null or an empty list,
// not left out.
std::string explanationJson(const Explanation &explanation, int x, int y)
{
    const std::optional<ExplainOrigin> &origin = explanation.origin;
    std::string json = "{\"version\": " + intText(kExplanationJsonVersion)
        + ", \"command\": " + (origin ? quoted(origin->command) : "null")
        + ", \"parameter\": " + (origin ? optionalJson(origin->parameter) : "null")
        + ", \"typed\": " + (origin ? optionalJson(origin->typed) : "null")
        + ", \"reads\": " + (origin ? quoted(origin->reads) : "null")
        + ", \"x\": " + intText(x) + ", \"y\": " + intText(y) + ", \"notes\": [";
    for (std::size_t i = 0; i < explanation.notes.size(); ++i)
        json += (i ? ", " : "") + quoted(explanation.notes[i]);
    json += "], \"parts\": [";
    for (std::size_t i = 0; i < explanation.parts.size(); ++i) {
        const ExplainPart &part = explanation.parts[i];
        // The std::string is needed: two plain literals cannot be joined with +.
        json += std::string(i ? ", " : "") + "{\"title\": " + quoted(part.title) + ", \"steps\": [";
        for (std::size_t j = 0; j < part.steps.size(); ++j)
            json += (j ? ", " : "") + stepJson(part.steps[j]);
        json += "]}";
    }
    json += "], \"value\": ";
    // The value is given twice, by channel name and as an array; both are null together.
    if (explanation.value) {
        const auto &v = *explanation.value;
        json += "{\"red\": " + intText(v[0]) + ", \"green\": " + intText(v[1]) + ", \"blue\": " + intText(v[2])
            + "}, \"rgb\": [" + intText(v[0]) + ", " + intText(v[1]) + ", " + intText(v[2]) + "]";
    } else {
        json += "null, \"rgb\": null";
    }
    json += ", \"area\": ";
    if (explanation.area) {
        const ReadArea &a = *explanation.area;
        json += "{\"x\": " + intText(a.x) + ", \"y\": " + intText(a.y) + ", \"width\": " + intText(a.width)
            + ", \"height\": " + intText(a.height) + "}";
    } else {
        json += "null";
    }
    return json + ", \"grids\": " + gridsJson(explanation.grids) + "}";
}

// Cells keep the order in which the grid holds them. Weight and product come as shown text and
// again as numbers; no grids give "[]".
std::string gridsJson(const std::vector<ExplainGrid> &grids)
{
    std::string json = "[";
    for (std::size_t i = 0; i < grids.size(); ++i) {
        const ExplainGrid &grid = grids[i];
        json += std::string(i ? ", " : "") + "{\"title\": " + quoted(grid.title) + ", \"columns\": "
            + intText(grid.columns) + ", \"rows\": " + intText(grid.rows) + ", \"cells\": [";
        for (std::size_t j = 0; j < grid.cells.size(); ++j) {
            const GridCell &cell = grid.cells[j];
            json += std::string(j ? ", " : "") + "{\"x\": " + intText(cell.x) + ", \"y\": " + intText(cell.y)
                + ", \"value\": " + intText(cell.value) + ", \"weight\": " + quoted(cell.weight)
                + ", \"product\": " + quoted(cell.product) + ", \"mark\": " + quoted(cell.mark)
                + ", \"numbers\": {\"weight\": " + numbersJson(cell.weight) + ", \"product\": "
                + numbersJson(cell.product) + "}}";
        }
        json += "], \"results\": [";
        for (std::size_t j = 0; j < grid.results.size(); ++j)
            json += (j ? ", " : "") + stepJson(grid.results[j]);
        json += "]}";
    }
    return json + "]";
}

} // namespace pixtarel
