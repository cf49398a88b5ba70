// ParseJson on outside answers: a small gateway-like answer, and one object of many members,
// whose time must grow with its size (not with its square) so a large hostile answer cannot
// stall a parser.

#include <benchmark/benchmark.h>

#include <string>

#include "base/json.h"

namespace {

std::string ObjectOf(int members) {
    std::string text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    return text + "}";
}

void BM_ParseSmallAnswer(benchmark::State& state) {
    const std::string text =
        R"({"errorCode":0,"time":1700000000,"result":{"name":"Brakmor","level":12,)"
        R"("items":[{"id":1,"count":3},{"id":7,"count":1}],"flags":[true,false]}})";
    for (auto _ : state) benchmark::DoNotOptimize(base::ParseJson(text));
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(text.size()));
}
BENCHMARK(BM_ParseSmallAnswer);

// Time per member should stay flat from 1000 to 100000 members.
void BM_ParseObjectOfManyMembers(benchmark::State& state) {
    const std::string text = ObjectOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(base::ParseJson(text));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ParseObjectOfManyMembers)->Arg(1000)->Arg(10000)->Arg(100000);

}  // namespace

BENCHMARK_MAIN();
