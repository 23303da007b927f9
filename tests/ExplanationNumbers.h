// The numbers an explanation's steps carry beside their words: every number
// the words print is among them, so that a step whose text was joined in a
// plain string, and lost them, is caught.
#pragma once

#include "core/Explanation.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <variant>

namespace explained {

// The ways the printers write a number.
inline std::set<std::string> renderings(const pixtarel::NumberedText &text)
{
    std::set<std::string> all;
    for (const pixtarel::ExplainNumber &number : text.numbers) {
        char printed[48];
        if (const std::int64_t *whole = std::get_if<std::int64_t>(&number)) {
            const std::int64_t size = *whole < 0 ? -*whole : *whole;
            all.insert(std::to_string(size));
            for (const char *format : {"%02llX", "%04llX", "%08llX", "%llX"}) { // bytes and words in hex
                std::snprintf(printed, sizeof printed, format, static_cast<unsigned long long>(size));
                all.insert(printed);
            }
        } else {
            const double value = std::abs(std::holds_alternative<float>(number) ? std::get<float>(number)
                                                                                : std::get<double>(number));
            for (const char *format : {"%.9g", "%.17g", "%.2f", "%.1f", "%g"}) {
                std::snprintf(printed, sizeof printed, format, value);
                all.insert(printed);
            }
        }
    }
    return all;
}

// Each decimal number in text is one of its numbers, a constant of the
// definition written into the words (constants), or a digit of a binary or
// hexadecimal byte.
inline void expectNumbered(const pixtarel::NumberedText &text, const std::set<std::string> &constants,
                           const std::string &where)
{
    const std::set<std::string> printed = renderings(text);
    const auto is = [&](std::size_t i, auto test) { return i < text.size() && test(static_cast<unsigned char>(text[i])); };
    const auto digit = [](unsigned char c) { return std::isdigit(c) != 0; };
    const auto alnum = [](unsigned char c) { return std::isalnum(c) != 0; };
    for (std::size_t i = 0; i < text.size();) {
        if (!is(i, alnum)) {
            ++i;
            continue;
        }
        // A run of letters and digits, with a decimal point or an exponent.
        const std::size_t start = i;
        while (is(i, alnum) || (text[i] == '.' && is(i + 1, digit))
               || ((text[i] == '+' || text[i] == '-') && text[i - 1] == 'e' && is(i + 1, digit)))
            ++i;
        std::string token = text.substr(start, i - start);
        if (token.starts_with("0x"))
            token.erase(0, 2);
        const bool number = token.find_first_of("0123456789") != std::string::npos
            && token.find_first_not_of("0123456789ABCDEF.e+-") == std::string::npos;
        if (!number)
            continue; // a word: "1st", "x2", "BE"
        const bool bits = token.size() >= 2 && token.find_first_not_of("01") == std::string::npos;
        if (printed.count(token) || constants.count(token) || bits)
            continue;
        ADD_FAILURE() << "the number " << token << " of \"" << text << "\" is not among its numbers (" << where << ")";
    }
}

inline void expectNumbered(const pixtarel::Explanation &e, const std::set<std::string> &constants)
{
    const auto step = [&](const pixtarel::ExplainStep &s, const std::string &where) {
        expectNumbered(s.words, constants, where + ", words");
        expectNumbered(s.value, constants, where + ", value");
    };
    for (const pixtarel::ExplainPart &part : e.parts)
        for (const pixtarel::ExplainStep &s : part.steps)
            step(s, part.title);
    for (const pixtarel::ExplainGrid &grid : e.grids) {
        for (const pixtarel::GridCell &cell : grid.cells) {
            expectNumbered(cell.weight, constants, grid.title + ", weight");
            expectNumbered(cell.product, constants, grid.title + ", product");
        }
        for (const pixtarel::ExplainStep &s : grid.results)
            step(s, grid.title + " results");
    }
}

} // namespace explained
