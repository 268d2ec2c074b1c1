// How the shared code reaches a source's adapter: it visits the source and
// gets the adapter of the source's kind with the source's configuration.
#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "element_provider.h"
#include "vantory/core/data_source.h"

namespace vantory::core::data_source {

// Every operation of a kind, checked where the operations are called.
template <class A>
concept SourceOperationsOf = requires(const typename A::Config& config, typename A::Config owned,
                                      ElementProvider provider, typename A::FilterField field,
                                      const typename A::Item& item) {
  { A::bootstrap(config) } -> std::same_as<Result<void, typename A::BootstrapError>>;
  { A::estimate_task_size(config) } -> std::same_as<Result<std::uint64_t, typename A::EstimateTaskSizeError>>;
  { A::collect(std::move(owned), std::move(provider)) } -> std::same_as<Result<void, typename A::CollectError>>;
  { A::get_value(field, item) } -> std::same_as<std::optional<filter::value::Value>>;
};

template <class... X>
constexpr bool all_operations(std::variant<X...>*) {
  return (SourceOperationsOf<X> && ...);
}
static_assert(all_operations(static_cast<SourceAdapter*>(nullptr)), "every source kind gives every operation");

// Calls f(adapter, config) with the adapter of the source's kind and the
// source's configuration.
template <class Source, class F>
decltype(auto) visit_adapter(Source&& source, F&& f) {
  return std::visit(
      [&]<class C>(C&& config) -> decltype(auto) {
        using A = std::variant_alternative_t<index_of<std::remove_cvref_t<C>, DataSource>, SourceAdapter>;
        return std::forward<F>(f)(A{}, std::forward<C>(config));
      },
      std::forward<Source>(source));
}

}  // namespace vantory::core::data_source
