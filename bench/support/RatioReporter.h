#pragma once
// A console reporter that also keeps each benchmark's time per iteration
// (the median over repetitions), so a benchmark program can print the ratio
// of two of them after the run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, std::vector<double>> samples;
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && r.iterations > 0)
                samples[r.run_name.str()].push_back(r.real_accumulated_time / double(r.iterations));
            // With only aggregates reported, the median is what there is.
            else if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                reportedMedians[r.run_name.str()] =
                    r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> reportedMedians;
    std::map<std::string, double> medians() {
        std::map<std::string, double> out = reportedMedians;
        for (auto& [name, v] : samples) {
            std::sort(v.begin(), v.end());
            out[name] = v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
        }
        return out;
    }
};
