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

std::vector<std::pair<std::string, std::string>> &declaredPairs()
{
    static std::vector<std::pair<std::string, std::string>> pairs;
    return pairs;
}

// One benchmark instance's real time per iteration in seconds: the median
// aggregate when repetitions were aggregated, else the median of its runs.
struct Times {
    double aggregateMedian = -1.0;
    std::vector<double> runs;

    double median() const
    {
        if (aggregateMedian >= 0.0 || runs.empty())
            return aggregateMedian;
        std::vector<double> sorted = runs;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t n = sorted.size();
        return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
    }
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    void ReportRuns(const std::vector<Run> &reports) override
    {
        for (const Run &run : reports) {
            if (run.error_occurred)
                continue;
            const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            Times &times = times_[run.run_name.function_name][run.run_name.args];
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    times.aggregateMedian = seconds;
            } else {
                times.runs.push_back(seconds);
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
            if (oursTimes == times_.end() || peerTimes == times_.end())
                continue;
            for (const auto &[args, times] : oursTimes->second) {
                const auto match = peerTimes->second.find(args);
                if (match == peerTimes->second.end() || times.median() <= 0 || match->second.median() <= 0)
                    continue;
                const std::string suffix = args.empty() ? "" : "/" + args;
                char line[256];
                std::snprintf(line, sizeof line, "%-36s %-44s %7.2f\n", (ours + suffix).c_str(),
                              (peer + suffix).c_str(), times.median() / match->second.median());
                lines.emplace_back(line);
            }
        }
        if (!lines.empty()) {
            std::ostream &out = GetOutputStream();
            out << "\nRatio of real times, ours / peer (medians; below 1: ours is faster)\n";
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
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Defaults
                                                 : benchmark::ConsoleReporter::OO_Tabular);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace pixtarel::bench
