#pragma once

// Field-list helpers for the message records: most message bodies are a run of plain
// fields, so a record's read, write and text form list its fields once each. Every read
// stops at the first field that fails and hands back that field's error, so no partial
// record escapes.

#include <ostrel/primitives/ids.hpp>
#include <ostrel/primitives/try.hpp>
#include <ostrel/protocol/archive.hpp>

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace ostrel::protocol::fields {

template <class T>
Result<void> get_number(Result<T> value, T& target) {
  if (!value) {
    return std::unexpected(value.error());
  }
  target = *value;
  return {};
}

inline Result<void> get(Reader& r, std::uint8_t& v) {
  return get_number(r.u8(), v);
}
inline Result<void> get(Reader& r, std::uint16_t& v) {
  return get_number(r.u16(), v);
}
inline Result<void> get(Reader& r, std::uint32_t& v) {
  return get_number(r.u32(), v);
}
inline Result<void> get(Reader& r, std::uint64_t& v) {
  return get_number(r.u64(), v);
}
inline Result<void> get(Reader& r, std::int32_t& v) {
  return get_number(r.i32(), v);
}
inline Result<void> get(Reader& r, std::int64_t& v) {
  return get_number(r.i64(), v);
}
inline Result<void> get(Reader& r, float& v) {
  return get_number(r.f32(), v);
}
inline Result<void> get(Reader& r, double& v) {
  return get_number(r.f64(), v);
}
// Texts of message bodies are pstrings.
inline Result<void> get(Reader& r, std::string& v) {
  auto text = OSTREL_TRY(r.pstring());
  v = std::move(text);
  return {};
}
inline Result<void> get(Reader& r, primitives::ObjectId& v) {
  return get_number(r.u32(), v.value);
}
// A u32 that the record holds as a flag: any non-zero word is true.
inline Result<void> get(Reader& r, bool& v) {
  auto word = OSTREL_TRY(r.u32());
  v = word != 0;
  return {};
}

// A fixed run of bytes (digests, tokens).
template <std::size_t N>
Result<void> get(Reader& r, std::array<std::uint8_t, N>& v) {
  auto run = OSTREL_TRY(r.bytes(N));
  std::copy(run.begin(), run.end(), v.begin());
  return {};
}

template <class T>
  requires requires(Reader& r) {
    { T::read(r) } -> std::same_as<Result<T>>;
  }
Result<void> get(Reader& r, T& v) {
  auto value = T::read(r);
  if (!value) {
    return std::unexpected(std::move(value).error());
  }
  v = std::move(*value);
  return {};
}

// A packed list: a u32 count, then the elements.
template <class T>
Result<void> get(Reader& r, std::vector<T>& v) {
  auto items = r.packed_list([](Reader& inner) -> Result<T> {
    T item{};
    OSTREL_TRY_VOID(get(inner, item));
    return item;
  });
  if (!items) {
    return std::unexpected(items.error());
  }
  v = std::move(*items);
  return {};
}

template <class... Ts>
Result<void> get_all(Reader& r, Ts&... targets) {
  Result<void> done;
  (void)((done = get(r, targets), done.has_value()) && ...);
  return done;
}

// Reads a record whose fields `tie(record)` names, in that order.
template <class T, class Tie>
Result<T> read_as(Reader& r, Tie&& tie) {
  T record{};
  Result<void> done =
      std::apply([&](auto&... targets) { return get_all(r, targets...); }, tie(record));
  if (!done) {
    return std::unexpected(done.error());
  }
  return record;
}

inline Result<void> put(Writer& w, std::uint8_t v) {
  return w.u8(v), Result<void>{};
}
inline Result<void> put(Writer& w, std::uint16_t v) {
  return w.u16(v), Result<void>{};
}
inline Result<void> put(Writer& w, std::uint32_t v) {
  return w.u32(v), Result<void>{};
}
inline Result<void> put(Writer& w, std::uint64_t v) {
  return w.u64(v), Result<void>{};
}
inline Result<void> put(Writer& w, std::int32_t v) {
  return w.i32(v), Result<void>{};
}
inline Result<void> put(Writer& w, std::int64_t v) {
  return w.i64(v), Result<void>{};
}
inline Result<void> put(Writer& w, float v) {
  return w.f32(v), Result<void>{};
}
inline Result<void> put(Writer& w, double v) {
  return w.f64(v), Result<void>{};
}
inline Result<void> put(Writer& w, const std::string& v) {
  return w.pstring(v);
}
inline Result<void> put(Writer& w, primitives::ObjectId v) {
  return w.u32(v.value), Result<void>{};
}
// A flag travels as the word 1 or 0.
inline Result<void> put(Writer& w, bool v) {
  return w.u32(v ? 1 : 0), Result<void>{};
}

template <std::size_t N>
Result<void> put(Writer& w, const std::array<std::uint8_t, N>& v) {
  w.bytes(v);
  return {};
}

template <class T>
  requires requires(Writer& w, const T& v) { v.write(w); }
Result<void> put(Writer& w, const T& v) {
  if constexpr (std::is_void_v<decltype(v.write(w))>) {
    v.write(w);
    return {};
  } else {
    return v.write(w);
  }
}

template <class T>
Result<void> put(Writer& w, const std::vector<T>& v) {
  return w.packed_list(v, [](Writer& inner, const T& item) { return put(inner, item); });
}

template <class... Ts>
Result<void> put_all(Writer& w, const Ts&... values) {
  Result<void> done;
  (void)((done = put(w, values), done.has_value()) && ...);
  return done;
}

}  // namespace ostrel::protocol::fields

// A message without fields: it reads and writes nothing and prints its name.
#define OSTREL_FIELDLESS_RECORD(Type)              \
  Result<Type> Type::read(Reader&) {               \
    return Type{};                                 \
  }                                                \
  Result<void> Type::write(Writer&) const {        \
    return {};                                     \
  }                                                \
  void write_form(std::string& out, const Type&) { \
    primitives::RecordForm(out, #Type).end();      \
  }
