// Parses the embedded service registry, builds it with its indices and resolves
// 1,000,000 mixed hints (known domains, their subdomains, unknown hosts,
// names), printing each phase's time and the peak memory.
//
//   registry_bench
#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench_util.h"
#include "vantory/core/service_registry.h"
#include "vantory/util/json/mapping.h"

using namespace vantory;

int main() {
  // Parsing and building are timed apart; load_service_registry does both.
  bench::Stopwatch clock;
  auto entries = util::json::read_text<std::vector<core::ServiceInformation>>(core::embedded_service_registry_document());
  if (!entries) {
    std::fprintf(stderr, "registry failed to load: %s\n", entries.error().to_string().c_str());
    return 1;
  }
  const double parse_s = clock.seconds();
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

  clock.restart();
  const core::ServiceRegistry registry(std::move(*entries));
  const double index_s = clock.seconds();

  constexpr std::size_t lookups = 1'000'000;
  std::size_t resolved = 0;
  clock.restart();
  for (std::size_t i = 0; i < lookups; ++i) {
    const core::Service s = registry.resolve_hint(pool[i % pool.size()]);
    resolved += std::holds_alternative<core::RegisteredService>(s) ? 1 : 0;
  }
  const double lookup_s = clock.seconds();

  std::printf("registry: %zu entries, %zu domains, %zu distinct hints\n", registry.size(), domains, pool.size());
  std::printf("parse: %.3f s\n", parse_s);
  std::printf("build (entries and indices): %.3f s\n", index_s);
  std::printf("%zu lookups: %.3f s (%.0f lookups/s, %zu resolved)\n", lookups, lookup_s, lookups / lookup_s,
              resolved);
  std::printf("peak memory: %.1f MiB\n", bench::peak_rss_mib());
  return 0;
}
