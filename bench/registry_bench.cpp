// Loads the embedded service registry in a fresh process, as the program does
// at start-up (read the document, build the entries and the lookup indices),
// then times the strict reader alone on the same document and resolves
// 1,000,000 mixed hints (known domains, their subdomains, unknown hosts,
// names). Prints each figure and the peak memory; registry_bench.sh runs it
// beside Node reading the same document with JSON.parse.
//
//   registry_bench          every figure
//   registry_bench load     the load only (for a profiler)
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "vantory/core/service_registry.h"
#include "vantory/util/json/mapping.h"

using namespace vantory;

int main(int argc, char** argv) {
  // First, while nothing else has warmed the allocator or the caches.
  bench::Stopwatch clock;
  const auto loaded = core::load_service_registry(core::embedded_service_registry_document());
  const double load_s = clock.seconds();
  if (!loaded) {
    std::fprintf(stderr, "registry failed to load: %s\n", loaded.error().to_string().c_str());
    return 1;
  }
  const core::ServiceRegistry& registry = **loaded;
  if (argc > 1 && std::string(argv[1]) == "load") {
    std::printf("load + index in a fresh process: %.1f ms\n", load_s * 1e3);
    return 0;
  }

  clock.restart();
  auto entries =
      util::json::read_text<std::vector<core::ServiceInformation>>(core::embedded_service_registry_document());
  const double strict_s = clock.seconds();
  if (!entries) return 1;

  // The hints: every registered domain, a subdomain of it, an unknown host,
  // and every name, in a fixed shuffled order.
  std::vector<core::ServiceHint> pool;
  std::size_t domains = 0;
  for (const auto& entry : *entries) {
    for (const auto& domain : entry.platforms.domains) {
      ++domains;
      pool.push_back(core::ServiceHint::domain({domain.name, true}));
      pool.push_back(core::ServiceHint::domain({"www." + domain.name, true}));
      pool.push_back(core::ServiceHint::domain({"unknown-" + std::to_string(domains) + ".example", true}));
    }
    for (const std::string* name : core::get_values(entry.name)) pool.push_back(core::ServiceHint::name(*name));
  }
  std::mt19937_64 random(42);
  std::shuffle(pool.begin(), pool.end(), random);

  constexpr std::size_t lookups = 1'000'000;
  std::size_t resolved = 0;
  clock.restart();
  for (std::size_t i = 0; i < lookups; ++i) {
    const core::Service s = registry.resolve_hint(pool[i % pool.size()]);
    resolved += std::holds_alternative<core::RegisteredService>(s) ? 1 : 0;
  }
  const double lookup_s = clock.seconds();

  std::printf("registry: %zu entries, %zu domains, %zu distinct hints, %zu bytes of document\n", registry.size(),
              domains, pool.size(), core::embedded_service_registry_document().size());
  std::printf("load + index in a fresh process: %.1f ms\n", load_s * 1e3);
  std::printf("strict reader alone (document tree, then records): %.1f ms\n", strict_s * 1e3);
  std::printf("%zu lookups: %.3f s (%.0f lookups/s, %zu resolved)\n", lookups, lookup_s, lookups / lookup_s, resolved);
  std::printf("peak memory: %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}
