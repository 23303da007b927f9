// pixtarel-batch: the window's menu commands from the command line. It
// drives a document as the window does, so the pictures and results are
// exactly the window's.
#pragma once

#include "document/Commands.h"

#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace pixtarel::batch {

// One word of the command line after the picture: a step, or seed=/explain=.
struct CommandLineStep {
    const Command *command = nullptr; // null for seed=N and explain=X,Y, which are no commands
    QString word;  // as given on the command line
    QString value; // typed text, or a file name
    std::optional<std::uint32_t> seed = std::nullopt; // seed=N's number
    std::optional<std::array<int, 2>> explainAt = std::nullopt; // explain=X,Y's pixel of the result view
    bool stepThrough = false; // step-through=DIR: the last step's frames into folder value
    std::optional<std::array<int, 4>> region = std::nullopt; // region=X,Y,W,H: the frames' part of the view
    std::optional<int> every = std::nullopt; // every=N: steps between frames
    bool compare = false; // compare=FILE: value is the file to compare the result view with
};

struct Invocation {
    std::optional<std::uint32_t> seed;
    bool json = false; // explanations as JSON
    std::optional<int> pngLevel; // zlib's level for PNG saves
    int maxDiffs = 5; // the differences compare=FILE prints
    QString input;
    std::vector<CommandLineStep> steps;
};

struct Parsed {
    enum class Action { Run, Help, Version, Misuse };
    Action action;
    Invocation invocation;
    QString problem; // for Misuse
};

Parsed parse(const QStringList &arguments); // without the program name
QString usage();

// The exit status of a command line not understood, and after Ctrl+C, as
// shells report a process ended by SIGINT.
inline constexpr int kMisused = 2;
inline constexpr int kInterrupted = 130;

// From now on Ctrl+C cancels the running step at its next row, or a running
// save before its file replaces the old one, and no later step runs; run()
// then returns kInterrupted.
void stopOnInterrupt();

// Runs the steps; returns the exit status (0 done, 1 a step failed or a
// compare=FILE found differences, kMisused for a pixel to explain outside
// the picture).
int run(const Invocation &invocation, std::FILE *out, std::FILE *err, bool showProgress);

} // namespace pixtarel::batch
