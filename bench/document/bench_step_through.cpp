// Step Through on a 4096 x 4096 picture: one step forward with its state
// (and back, to stay in place), and a jump from the first step to the last,
// for a filter, IGS, equalization, labeling and noise; and the pass a trace
// makes first where it keeps tables (equalization's counts, labeling's first
// pass, noise's draws). No peer does this: the figures stand on their own.
//
// Outputs: the frame is one table made before timing and moved in place.
#include "document/Commands.h"
#include "document/Document.h"
#include "document/StepThrough.h"

#include <benchmark/benchmark.h>

#include "BenchPicture.h"

using namespace pixtarel;

namespace {

bool runHere(const std::function<void(Progress &)> &work, bool)
{
    Progress progress;
    work(progress);
    return true;
}

Typed typedFor(CommandId id)
{
    return id == CommandId::AddNoise ? Typed::of(1 << 20) : id == CommandId::Threshold ? Typed::of(128) : Typed{};
}

// The document after the command, on the photo-like picture; labeling reads
// it thresholded, as a student labels.
Document &documentAfter(CommandId id)
{
    static std::map<CommandId, std::unique_ptr<Document>> made;
    std::unique_ptr<Document> &document = made[id];
    if (!document) {
        document = std::make_unique<Document>();
        document->noiseSeed = [] { return 7u; };
        document->open(QStringLiteral("bench.bmp"), [] { return bench::photoLikePicture().clone(); });
        if (id == CommandId::Label) {
            document->run(command(CommandId::Threshold), Typed::of(128), runHere);
            document->useResult();
        }
        document->run(command(id), typedFor(id), runHere);
    }
    return *document;
}

void MakeTrace(benchmark::State &state, CommandId id)
{
    Document &document = documentAfter(id);
    for (auto _ : state)
        benchmark::DoNotOptimize(traceLastStep(document));
}

// One step forward onto the middle pixel of the result (a whole window
// there, and half a row of IGS's carry), or noise's middle draw, with the
// state there, then back.
void OneStep(benchmark::State &state, CommandId id)
{
    const std::unique_ptr<Trace> trace = traceLastStep(documentAfter(id));
    PixelRows frame = trace->start();
    // Noise: the middle draw.
    const std::int64_t pixels = std::int64_t{trace->resultWidth()} * trace->resultHeight();
    const std::int64_t at = pixels > trace->steps() ? trace->steps() / 2
                                                    : trace->steps() - pixels
                                                          + std::int64_t{trace->resultHeight() / 2} * trace->resultWidth()
                                                          + trace->resultWidth() / 2;
    trace->move(frame, 0, at);
    benchmark::DoNotOptimize(trace->state(at + 1)); // what a first state makes once
    for (auto _ : state) {
        trace->move(frame, at, at + 1);
        benchmark::DoNotOptimize(trace->state(at + 1));
        trace->move(frame, at + 1, at);
    }
}

// From the first step to the last, with the state there.
void JumpToLast(benchmark::State &state, CommandId id)
{
    const std::unique_ptr<Trace> trace = traceLastStep(documentAfter(id));
    PixelRows frame = trace->start();
    benchmark::DoNotOptimize(trace->state(trace->steps()));
    for (auto _ : state) {
        trace->move(frame, 0, trace->steps());
        benchmark::DoNotOptimize(trace->state(trace->steps()));
        state.PauseTiming();
        trace->move(frame, trace->steps(), 0);
        state.ResumeTiming();
    }
}

#define STEP_BENCH(name, id)                                                                                       \
    BENCHMARK_CAPTURE(OneStep, name, id)->Unit(benchmark::kMicrosecond);                                          \
    BENCHMARK_CAPTURE(JumpToLast, name, id)->Unit(benchmark::kMillisecond);

STEP_BENCH(Mean, CommandId::Mean)
STEP_BENCH(Median, CommandId::Median)
STEP_BENCH(Igs, CommandId::Igs)
STEP_BENCH(Equalize, CommandId::Equalize)
STEP_BENCH(Label, CommandId::Label)
STEP_BENCH(Noise, CommandId::AddNoise)
BENCHMARK_CAPTURE(MakeTrace, Equalize, CommandId::Equalize)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MakeTrace, Label, CommandId::Label)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(MakeTrace, Noise, CommandId::AddNoise)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
