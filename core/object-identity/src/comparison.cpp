#include <ostrel/object-identity/comparison.hpp>

#include <ostrel/assets/geometry.hpp>
#include <ostrel/object-identity/bodies.hpp>
#include <ostrel/object-identity/palettes.hpp>
#include <ostrel/object-identity/shapes.hpp>
#include <ostrel/object-identity/side.hpp>

#include <algorithm>
#include <unordered_set>

namespace ostrel::object_identity {

namespace {

using dat::DbType;

std::unordered_set<std::uint32_t> id_set(const std::vector<DataId>& list) {
  std::unordered_set<std::uint32_t> out;
  out.reserve(list.size());
  for (const DataId id : list) {
    out.insert(id.value);
  }
  return out;
}

template <class Set>
bool share(const Set& a, const Set& b) {
  // Both sets are ordered: walk them together.
  auto x = a.begin();
  auto y = b.begin();
  while (x != a.end() && y != b.end()) {
    if (*x < *y) {
      ++x;
    } else if (*y < *x) {
      ++y;
    } else {
      return true;
    }
  }
  return false;
}

Verdict shape_verdict(const std::optional<Box>& a, const std::optional<Box>& b) {
  if (!a || !b) {
    return Verdict::Different;
  }
  const float measure = box_measure(*a, *b);
  if (measure < kNearShape) {
    return Verdict::NearShape;
  }
  if (measure < kRoughShape) {
    return Verdict::RoughShape;
  }
  return Verdict::Different;
}

Verdict use_verdict(const std::map<DataId, std::set<Use>>& own,
                    const std::map<DataId, std::set<Use>>& theirs, DataId id) {
  auto a = own.find(id);
  auto b = theirs.find(id);
  if (a == own.end() || b == theirs.end()) {
    return Verdict::NoUse;
  }
  if (share(a->second, b->second)) {
    return Verdict::SameUse;
  }
  if (a->second.empty() || b->second.empty()) {
    return Verdict::NoUse;
  }
  return Verdict::OtherUse;
}

Paced<void> compare_meshes(const dat::DatFile& world, const dat::DatFile& other, const Side& own,
                           const Side& theirs, Comparison& out, Pace& pace) {
  const auto other_ids = id_set(co_await ids(other, DbType::GfxObj, pace));
  for (const DataId id : co_await ids(world, DbType::GfxObj, pace)) {
    co_await Tick{pace};
    if (!other_ids.contains(id.value)) {
      continue;
    }
    const auto a = get<assets::GfxObj>(world, id.value);
    const auto b = get<assets::GfxObj>(other, id.value);
    if (!a || !b) {
      continue;
    }
    const MeshEquality equal = mesh_equality(*a, *b);
    if (equal.positions) {
      out.index.same_shape.insert(id.value);
    }
    Verdict verdict = Verdict::Same;
    if (!equal.as_drawn) {
      auto own_users = own.model_users.find(id);
      auto their_users = theirs.model_users.find(id);
      const bool used_together = own_users != own.model_users.end() &&
                                 their_users != theirs.model_users.end() &&
                                 share(own_users->second, their_users->second);
      verdict =
          used_together ? Verdict::UsedTogether : shape_verdict(vertex_box(*a), vertex_box(*b));
    }
    out.verdicts.insert_or_assign({DbType::GfxObj, id.value}, verdict);
  }
}

Paced<void> compare_setups(const dat::DatFile& world, const dat::DatFile& other, const Side& own,
                           const Side& theirs, Comparison& out, Pace& pace) {
  for (const auto& [id, parts] : own.setup_parts) {
    co_await Tick{pace};
    auto found = theirs.setup_parts.find(id);
    if (found == theirs.setup_parts.end()) {
      continue;
    }
    const auto& other_parts = found->second;
    Verdict verdict = Verdict::Different;
    if (parts == other_parts) {
      verdict = Verdict::Same;
    } else if (std::any_of(parts.begin(), parts.end(), [&](DataId part) {
                 return std::find(other_parts.begin(), other_parts.end(), part) !=
                        other_parts.end();
               })) {
      verdict = Verdict::UsedTogether;
    } else {
      const auto a = get<assets::Setup>(world, id.value);
      const auto b = get<assets::Setup>(other, id.value);
      if (!a || !b) {
        continue;
      }
      const auto box_a = setup_box(world, *a);
      const auto box_b = setup_box(other, *b);
      if (box_a && box_b && box_measure(*box_a, *box_b) < kRoughShape) {
        verdict = Verdict::RoughShape;
        if (auto remodel = remodel_parts(*a, *b)) {
          std::vector<std::uint32_t> list;
          list.reserve(remodel->size());
          for (const DataId part : *remodel) {
            list.push_back(part.value);
          }
          out.index.remodel_parts.insert_or_assign(id.value, std::move(list));
        }
      }
    }
    out.verdicts.insert_or_assign({DbType::Setup, id.value}, verdict);
  }
}

// Texture and palette verdicts only look up the prepared uses, so no unit of work per record.
Paced<void> compare_uses(const dat::DatFile& world, const dat::DatFile& other, DbType kind,
                         const std::map<DataId, std::set<Use>>& own,
                         const std::map<DataId, std::set<Use>>& theirs, Comparison& out,
                         Pace& pace) {
  const auto other_ids = id_set(co_await ids(other, kind, pace));
  for (const DataId id : co_await ids(world, kind, pace)) {
    if (other_ids.contains(id.value)) {
      out.verdicts.insert_or_assign({kind, id.value}, use_verdict(own, theirs, id));
    }
  }
}

}  // namespace

IdSet kept_ids(const VerdictMap& verdicts) {
  IdSet out;
  for (const auto& [key, verdict] : verdicts) {
    if (verdict != Verdict::Different) {
      out.insert(key.second);
    }
  }
  return out;
}

Paced<Comparison> compare(const dat::DatFile& world, const dat::DatFile& other, Pace& pace) {
  Comparison out;
  {
    const Side own = co_await side(world, pace);
    const Side theirs = co_await side(other, pace);
    co_await compare_meshes(world, other, own, theirs, out, pace);
    co_await compare_setups(world, other, own, theirs, out, pace);
    co_await compare_uses(world, other, DbType::SurfaceTexture, own.texture_uses,
                          theirs.texture_uses, out, pace);
    co_await compare_uses(world, other, DbType::Palette, own.palette_uses, theirs.palette_uses, out,
                          pace);
  }
  out.index.kept_ids = kept_ids(out.verdicts);
  co_await Tick{pace};
  out.index.bare_parts = bare_parts(world, other);
  co_await Tick{pace};
  out.index.hair_styles = hair_styles(world, other);
  out.index.palette_translations = co_await palette_translations(world, other, pace);
  co_return out;
}

Paced<ObjectIdentity> build(const dat::DatFile& world, const dat::DatFile& other, Pace& pace) {
  auto comparison = co_await compare(world, other, pace);
  co_return std::move(comparison.index);
}

}  // namespace ostrel::object_identity
