// Predicate<F>: a tree of conditions joined by and, or and not, tested with
// three-valued, short-circuit logic; and its JSON form
// {"type": "operator" | "and" | "or" | "not", "condition": content}.
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vantory/filter/detail/box.h"
#include "vantory/filter/operators/operator.h"
#include "vantory/filter/operators/test_result.h"
#include "vantory/filter/rule/field.h"
#include "vantory/util/json/mapping.h"
#include "vantory/util/result.h"

namespace vantory::filter::rule {

// The order is the tag order of the JSON form.
inline constexpr std::array<std::string_view, 4> predicate_kind_names{"operator", "and", "or", "not"};

template <class F>
class Predicate;

// A field of the item and the operator that tests its value.
template <class F>
struct Condition {
  F field;
  operators::Operator op;
  friend bool operator==(const Condition&, const Condition&) = default;
};

// True when every child is (also when there is none).
template <class F>
struct And {
  std::vector<Predicate<F>> children;
  friend bool operator==(const And&, const And&) = default;
};

// True when some child is (never when there is none).
template <class F>
struct Or {
  std::vector<Predicate<F>> children;
  friend bool operator==(const Or&, const Or&) = default;
};

template <class F>
struct Not {
  detail::Box<Predicate<F>> child;
  friend bool operator==(const Not&, const Not&) = default;
};

template <class F>
class Predicate {
 public:
  using Variant = std::variant<Condition<F>, And<F>, Or<F>, Not<F>>;

  // The empty conjunction, which every item satisfies.
  Predicate() : variant_(std::in_place_type<And<F>>) {}
  Predicate(Condition<F> c) : variant_(std::move(c)) {}
  Predicate(And<F> a) : variant_(std::move(a)) {}
  Predicate(Or<F> o) : variant_(std::move(o)) {}
  Predicate(Not<F> n) : variant_(std::move(n)) {}

  static Predicate condition(F field, operators::Operator op) { return Condition<F>{std::move(field), std::move(op)}; }
  static Predicate all_of(std::vector<Predicate> children) { return And<F>{std::move(children)}; }
  static Predicate any_of(std::vector<Predicate> children) { return Or<F>{std::move(children)}; }
  static Predicate negation(Predicate child) { return Not<F>{detail::Box<Predicate>(std::move(child))}; }

  Predicate(const Predicate&) = default;
  Predicate(Predicate&&) noexcept = default;
  Predicate& operator=(const Predicate&) = default;
  Predicate& operator=(Predicate&&) noexcept = default;

  // Takes the tree apart level by level, so a deep tree built in memory
  // cannot exhaust the stack on its way out.
  ~Predicate() {
    if (std::holds_alternative<Condition<F>>(variant_)) return;
    std::vector<Predicate> pending;
    move_children_into(pending);
    while (!pending.empty()) {
      Predicate last = std::move(pending.back());
      pending.pop_back();
      last.move_children_into(pending);
    }
  }

  const Variant& variant() const noexcept { return variant_; }

  // and: the first child that is not true decides; or: the first that is not
  // false. Later children are not tested. A condition without a value for
  // the item is undetermined. Pure: safe from many threads at once.
  operators::TestResult test(const ItemOf<F>& item) const requires Field<F> {
    using operators::TestResult;
    if (const auto* c = std::get_if<Condition<F>>(&variant_)) {
      const std::optional<value::Value> v = get_value(c->field, item);
      if (!v) return TestResult::undetermined;
      return c->op.test(*v);
    }
    if (const auto* a = std::get_if<And<F>>(&variant_)) {
      for (const Predicate& child : a->children) {
        const TestResult r = child.test(item);
        if (r != TestResult::true_) return r;
      }
      return TestResult::true_;
    }
    if (const auto* o = std::get_if<Or<F>>(&variant_)) {
      for (const Predicate& child : o->children) {
        const TestResult r = child.test(item);
        if (r != TestResult::false_) return r;
      }
      return TestResult::false_;
    }
    return operators::negate(std::get<Not<F>>(variant_).child->test(item));
  }

  friend bool operator==(const Predicate& a, const Predicate& b) { return a.variant_ == b.variant_; }

 private:
  void move_children_into(std::vector<Predicate>& out) {
    std::vector<Predicate>* children = nullptr;
    if (auto* a = std::get_if<And<F>>(&variant_)) children = &a->children;
    if (auto* o = std::get_if<Or<F>>(&variant_)) children = &o->children;
    if (children) {
      for (Predicate& child : *children) out.push_back(std::move(child));
      children->clear();
    } else if (auto* n = std::get_if<Not<F>>(&variant_); n && n->child.has_value()) {
      out.push_back(std::move(*n->child.release()));
    }
  }

  Variant variant_;
};

// ------------------------------------------------------------------ JSON

inline constexpr std::string_view condition_expected = "struct variant Predicate::Operator";

// The condition record {"field": F, "operator": Operator}: an object only,
// keys in any order, other keys skipped.
template <class F>
util::Result<Condition<F>, util::json::Error> read_condition(const util::json::Value& v) {
  namespace json = util::json;
  using util::Err;
  if (!v.is_object()) return Err{json::Error::invalid_type(v, condition_expected)};
  std::optional<F> field;
  std::optional<operators::Operator> op;
  for (const json::Member& m : v.as_object()) {
    if (m.key == "field") {
      if (field) return Err{json::Error::duplicate_field("field", m.key_position)};
      field.emplace(TRY(json::read<F>(m.value)));
    } else if (m.key == "operator") {
      if (op) return Err{json::Error::duplicate_field("operator", m.key_position)};
      op.emplace(TRY(json::read<operators::Operator>(m.value)));
    }
  }
  if (!field) return Err{json::Error::missing_field("field", v.position())};
  if (!op) return Err{json::Error::missing_field("operator", v.position())};
  return Condition<F>{std::move(*field), std::move(*op)};
}

template <class F>
util::json::Written write_condition(const Condition<F>& c) {
  util::json::Value out = util::json::Value::object();
  out.add("field", TRY(util::json::write(c.field)));
  out.add("operator", to_json(c.op));
  return out;
}

// Recursion is bounded by the JSON layer's nesting limit.
template <class F>
util::Result<Predicate<F>, util::json::Error> from_json(const util::json::Value& v, util::json::Tag<Predicate<F>>) {
  namespace json = util::json;
  using Result = util::Result<Predicate<F>, json::Error>;
  static constexpr json::AdjacentlyTagged form{"Predicate", "type", "condition", predicate_kind_names};
  return json::read_adjacently_tagged<Predicate<F>>(v, form, [](std::size_t tag, const json::Value& content) -> Result {
    switch (tag) {
      case 0: return Predicate<F>(TRY(read_condition<F>(content)));
      case 1: return Predicate<F>::all_of(TRY(json::read<std::vector<Predicate<F>>>(content)));
      case 2: return Predicate<F>::any_of(TRY(json::read<std::vector<Predicate<F>>>(content)));
      default: return Predicate<F>::negation(TRY(json::read<Predicate<F>>(content)));
    }
  });
}

template <class F>
util::json::Written to_json(const Predicate<F>& p) {
  namespace json = util::json;
  const std::string_view tag = predicate_kind_names[p.variant().index()];
  json::Value content;
  if (const auto* c = std::get_if<Condition<F>>(&p.variant())) {
    content = TRY(write_condition(*c));
  } else if (const auto* a = std::get_if<And<F>>(&p.variant())) {
    content = TRY(json::write(a->children));
  } else if (const auto* o = std::get_if<Or<F>>(&p.variant())) {
    content = TRY(json::write(o->children));
  } else {
    content = TRY(to_json(*std::get<Not<F>>(p.variant()).child));
  }
  return json::write_tagged("type", tag, "condition", std::move(content));
}

}  // namespace vantory::filter::rule
