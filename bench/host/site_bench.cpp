// Resolving and decompressing a site file per request, against decoding the same
// Brotli bytes alone.
#include <benchmark/benchmark.h>
#include <brotli/decode.h>

#include <string>
#include <vector>

#include "site/table.hpp"

namespace {

using quibra::host::site::Entry;
using quibra::host::site::Table;

// The table is built on the first call and shared afterwards. main reaches it through chosen()
// before any benchmark runs, so building it never falls inside a timed loop.
const Table& table() {
  static const Table instance(quibra::host::site::embedded_site());
  return instance;
}

// The request path a page would use for a table key.
std::string request_path(std::string_view key) {
  // Dropping 10 characters removes "index.html" but keeps the slash before it, so
  // "/en/sign-in/index.html" becomes "/en/sign-in/".
  if (key.ends_with("/index.html")) return std::string(key.substr(0, key.size() - 10));
  return std::string(key);
}

// The sign-in page and the largest file of each kind the page loads.
std::vector<const Entry*> chosen() {
  std::vector<const Entry*> out;
  if (const Entry* page = table().find("/en/sign-in/index.html")) out.push_back(page);
  for (std::string_view extension : {".js", ".css", ".woff2", ".txt"}) {
    // Stays null when no entry has the extension, and that kind is then left out. Among entries of
    // equal size the first one wins.
    const Entry* largest = nullptr;
    for (const Entry& entry : quibra::host::site::embedded_site())
      if (entry.key.ends_with(extension) && (!largest || entry.size > largest->size))
        largest = &entry;
    if (largest) out.push_back(largest);
  }
  return out;
}

void resolve_and_decompress(benchmark::State& state, std::string path) {
  for (auto _ : state) {
    auto asset = quibra::host::site::load(table(), path);
    if (!asset) state.SkipWithError(asset.error().message.c_str());
    benchmark::DoNotOptimize(asset);
  }
}

void raw_brotli(benchmark::State& state, const Entry* entry) {
  for (auto _ : state) {
    std::string out(entry->size, '\0');
    // The decoder reads size as the room in the buffer and overwrites it with the bytes written,
    // so it is set afresh in each iteration. The buffer is allocated inside the loop too, and its
    // cost is part of the measured time.
    std::size_t size = out.size();
    BrotliDecoderDecompress(entry->compressed.size(),
                            reinterpret_cast<const std::uint8_t*>(entry->compressed.data()), &size,
                            reinterpret_cast<std::uint8_t*>(out.data()));
    benchmark::DoNotOptimize(out);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Each chosen file gets two benchmarks whose names end in the same key, so the two results can
  // be read side by side.
  for (const Entry* entry : chosen()) {
    const std::string key(entry->key);
    benchmark::RegisterBenchmark(("resolve+decompress:" + key).c_str(), resolve_and_decompress,
                                 request_path(key));
    benchmark::RegisterBenchmark(("raw-brotli:" + key).c_str(), raw_brotli, entry);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
