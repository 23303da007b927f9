/*
 * Pairs of benchmark names are gathered while the program's namespace-scope constants are
 * initialised, so they are known before main starts. During the runs a console reporter passes the
 * results on to the usual output and also stores each time by family name and argument string.
 * When the runs end it looks up both sides of each pair and prints the quotients of their medians.
 */
#include "BenchRatios.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace pixtarel::bench {
namespace {

// A local static is built at the first call, so compare() works from another file's initialisers
// whatever order the files are initialised in.
std::vector<std::pair<std::string, std::string>> &declaredPairs()
{
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

// One time of a benchmark instance per iteration, in seconds: the median
// aggregate when repetitions were aggregated, else the median of its runs.
struct Time {
    // Negative means no median aggregate has arrived; with no runs either, median() returns it and
    // complete() refuses it.
    double aggregateMedian = -1.0;
    std::vector<double> runs;

    double median() const
    {
        if (aggregateMedian >= 0.0 || runs.empty())
            return aggregateMedian;
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        // An even count averages the middle two: runs 4, 1, 3, 2 give (2 + 3) / 2 = 2.5.
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

// Real time is what a user waits for; the benchmark thread's CPU time leaves
// out the time other programs had the core, which steadies the ratio on a
// busy machine (every benchmark here runs on one thread).
struct Times {
    Time real;
    Time cpu;

    // Demanding more than zero also keeps Finalize() from dividing by zero.
    bool complete() const { return real.median() > 0 && cpu.median() > 0; }
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            // Adjusted times come in the run's own unit; 250 ms / 1000 gives 0.25 s, so families
            // shown in different units can be compared.
            const double unit = benchmark::GetTimeUnitMultiplier(run.time_unit);
            const double real = run.GetAdjustedRealTime() / unit;
            const double cpu = run.GetAdjustedCPUTime() / unit;
            // Suffixes such as real_time are not part of args, so an instance with UseRealTime
            // still pairs with one without it.
            Times &times = times_[run.run_name.function_name][run.run_name.args];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") {
                    times.real.aggregateMedian = real;
                    times.cpu.aggregateMedian = cpu;
                }
            } else {
                times.real.runs.push_back(real);
                times.cpu.runs.push_back(cpu);
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    void Finalize() override
    {
        std::vector<std::string> lines;
        for (const auto &[ours, peer] : declaredPairs()) {
            const auto oursTimes = times_.find(ours);
            const auto peerTimes = times_.find(peer);
            // A command-line filter may have left out either side; such a pair is passed over.
            if (oursTimes == times_.end() || peerTimes == times_.end())
                continue;
            for (const auto &[args, times] : oursTimes->second) {
                const auto match = peerTimes->second.find(args);
                if (match == peerTimes->second.end() || !times.complete() || !match->second.complete())
                    continue;
                const std::string suffix = args.empty() ? "" : "/" + args;
                char line[256];
                std::snprintf(line, sizeof line, "%-36s %-44s %7.2f %7.2f\n", (ours + suffix).c_str(),
                              (peer + suffix).c_str(), times.real.median() / match->second.real.median(),
                              times.cpu.median() / match->second.cpu.median());
                lines.emplace_back(line);
            }
        }
        if (!lines.empty()) {
            std::ostream &out = GetOutputStream();
            char heading[256];
            std::snprintf(heading, sizeof heading, "%-36s %-44s %7s %7s\n", "ours", "peer", "real", "cpu");
            out << "\nRatios of times, ours / peer (medians; below 1: ours is faster)\n" << heading;
            for (const std::string &line : lines)
                out << line;
            out.flush();
        }
        ConsoleReporter::Finalize();
    }

private:
    std::map<std::string, std::map<std::string, Times>> times_;
};

} // namespace

bool compare(const char *ours, const char *peer)
{
    declaredPairs().emplace_back(ours, peer);
    return true;
}

int runBenchmarks(int argc, char **argv)
{
    // Initialize takes the flags it knows out of argv, so whatever is left is reported as an error
    // before anything runs.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // Colour codes are left out when the output goes to a file or pipe.
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace pixtarel::bench
