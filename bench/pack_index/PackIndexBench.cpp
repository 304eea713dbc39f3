// The page index of a large pack: reading the index of a pack of N pages,
// and looking every page up by its id once, as reading the whole book does
// (bookdump, or paging through every page). The lookups must stay close to
// constant per page, so the whole pass grows with N, not N squared.
#include "book/KXXMLManager.h"
#include "tools/bookpack/PagePack.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> ids(int n) {
    std::vector<std::string> out;
    out.reserve(std::size_t(n));
    for (int i = 0; i < n; ++i) out.push_back("page-" + std::to_string(i));
    return out;
}

std::string indexText(const std::vector<std::string>& pageIds) {
    std::vector<bookpack::IndexEntry> entries;
    long at = 0;
    for (const auto& id : pageIds) {
        entries.push_back({id, at, at + 100});
        at += 100;
    }
    return bookpack::PagePack::indexXml(entries).value_or("");
}

void BM_DecodeIndex(benchmark::State& state) {
    const std::string text = indexText(ids(int(state.range(0))));
    for (auto _ : state) {
        KXXMLManager m;
        m.decode(text);
        benchmark::DoNotOptimize(m.items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_LookUpEveryPage(benchmark::State& state) {
    const auto pageIds = ids(int(state.range(0)));
    KXXMLManager m;
    m.decode(indexText(pageIds));
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& id : pageIds) found += m.getXMLItem(id) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

} // namespace

BENCHMARK(BM_DecodeIndex)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookUpEveryPage)->Arg(10000)->Arg(50000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
