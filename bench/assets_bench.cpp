// Serving the embedded web UI: the perfect-hash lookup alone, and a whole page request
// (lookup, Brotli decompression, content type).
#include <benchmark/benchmark.h>

#include "app/config/assets.hpp"

namespace {

using norvi::app::embedded_assets;

void LookupEveryKey(benchmark::State& state) {
  const auto& table = embedded_assets();
  for (auto _ : state) {
    for (const auto& entry : table.entries) benchmark::DoNotOptimize(table.find(entry.key));
  }
  // One iteration looks up the whole table, so the items rate is in single lookups: 10 iterations
  // over 50 entries would count 500.
  state.SetItemsProcessed(state.iterations() * static_cast<long>(table.entries.size()));
}
BENCHMARK(LookupEveryKey);

void ServeIndexPage(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(norvi::app::serve_page(embedded_assets(), "/"));
}
BENCHMARK(ServeIndexPage);

void ServeLargestEntry(benchmark::State& state) {
  const auto& table = embedded_assets();
  // Needs a table with at least one entry. Among entries of equal size the first is kept, as only
  // a strictly larger one replaces it.
  const norvi::app::AssetEntry* largest = &table.entries.front();
  for (const auto& entry : table.entries) {
    if (entry.size > largest->size) largest = &entry;
  }
  std::size_t bytes = 0;
  for (auto _ : state) {
    auto response = norvi::app::serve_page(table, largest->key);
    // Throughput counts the bytes of the body served, not the `size` the entry was chosen by.
    bytes += response.body.size();
    benchmark::DoNotOptimize(response);
  }
  state.SetBytesProcessed(static_cast<long>(bytes));
  state.SetLabel(std::string(largest->key));
}
BENCHMARK(ServeLargestEntry);

}  // namespace

BENCHMARK_MAIN();
