#include <ostrel/object-identity/cache_files.hpp>
#include <ostrel/object-identity/get.hpp>
#include <ostrel/object-identity/pinning.hpp>

#include <unordered_map>

namespace ostrel::object_identity {

namespace {

// Ids per unit of work while pinning walks the index.
constexpr std::uint64_t kIdsPerUnit = 64;

bool is_reserved(std::uint32_t id) {
  return id >= 0xFFFF0001U && id <= 0xFFFF0003U;
}

std::uint32_t top_byte(std::uint32_t id) {
  return id >> 24;
}

// Whether the surface, its texture, its palette or the texture's picture levels are touched;
// each surface is read at most once per pinning.
class SurfaceTest {
 public:
  SurfaceTest(const dat::DatFile& portal, const IdSet& touched)
      : portal_(portal), touched_(touched) {}

  bool operator()(std::uint32_t surface) {
    if (const auto known = memo_.find(surface); known != memo_.end()) {
      return known->second;
    }
    const bool answer = test(surface);
    memo_.emplace(surface, answer);
    return answer;
  }

 private:
  bool in_touched(std::uint32_t id) const { return touched_.contains(id); }

  bool test(std::uint32_t surface) const {
    if (in_touched(surface)) {
      return true;
    }
    const auto record = get<assets::Surface>(portal_, surface);
    if (!record) {
      return false;
    }
    if (record->orig_texture_id && in_touched(record->orig_texture_id->value)) {
      return true;
    }
    if (record->orig_palette_id && in_touched(record->orig_palette_id->value)) {
      return true;
    }
    if (record->orig_texture_id) {
      if (const auto texture =
              get<assets::SurfaceTexture>(portal_, record->orig_texture_id->value)) {
        for (const auto level : texture->source_levels) {
          if (in_touched(level.value)) {
            return true;
          }
        }
      }
    }
    return false;
  }

  const dat::DatFile& portal_;
  const IdSet& touched_;
  std::unordered_map<std::uint32_t, bool> memo_;
};

// Whether a touched id is a record that the rooms' looks are made of.
bool touches_room_looks(const IdSet& touched) {
  for (const std::uint32_t id : touched) {
    const std::uint32_t top = top_byte(id);
    if (id < 0x0E000000U &&
        (top == 0x04 || top == 0x05 || top == 0x06 || top == 0x08 || top == 0x0D)) {
      return true;
    }
  }
  return false;
}

template <class Map>
void erase_keys_in(Map& map, const IdSet& ids) {
  std::erase_if(map, [&](const auto& entry) { return ids.contains(entry.first); });
}

template <class Map>
void erase_parts_in(Map& map, const IdSet& ids) {
  std::erase_if(map, [&](const auto& entry) { return ids.contains(entry.first.own_part); });
}

}  // namespace

Paced<IdSet> touched(std::shared_ptr<const dat::DatFile> file, Pace& pace) {
  IdSet ids;
  const auto& layer = file->layer();
  if (!layer) {
    co_return ids;
  }
  std::uint64_t position = 0;
  for (const dat::BtEntry& entry : layer->file.dir().entries) {
    if (is_reserved(entry.id.value)) {
      continue;
    }
    co_await Tick::every(pace, position++, kEntriesPerUnit);
    ids.insert(entry.id.value);
  }
  position = 0;
  for (const dat::BtEntry& entry : file->dir().entries) {
    co_await Tick::every(pace, position++, kEntriesPerUnit);
    if (layer->hides(entry.id)) {
      ids.insert(entry.id.value);
    }
  }
  co_return ids;
}

Paced<std::uint64_t> ObjectIdentity::pin_to_world_paced(
    std::shared_ptr<const dat::DatFile> world_portal,
    std::shared_ptr<const dat::DatFile> world_cell, Pace& pace) {
  const std::uint64_t before = kept_ids.size() + rooms.size();
  IdSet pinned = co_await touched(world_portal, pace);
  if (!pinned.empty()) {
    SurfaceTest surface_touched(*world_portal, pinned);
    // Object models first: a setup is touched through the models among its parts.
    std::uint64_t position = 0;
    for (const std::uint32_t id : kept_ids) {
      if (top_byte(id) != 0x01) {
        continue;
      }
      co_await Tick::every(pace, position++, kIdsPerUnit);
      if (pinned.contains(id)) {
        continue;
      }
      if (const auto model = get<assets::GfxObj>(*world_portal, id)) {
        for (const auto surface : model->surfaces) {
          if (surface_touched(surface.value)) {
            pinned.insert(id);
            break;
          }
        }
      }
    }
    position = 0;
    for (const std::uint32_t id : kept_ids) {
      if (top_byte(id) != 0x02) {
        continue;
      }
      co_await Tick::every(pace, position++, kIdsPerUnit);
      if (const auto setup = get<assets::Setup>(*world_portal, id)) {
        for (const auto part : setup->parts) {
          if (pinned.contains(part.value)) {
            pinned.insert(id);
            break;
          }
        }
      }
    }
    std::erase_if(kept_ids, [&](std::uint32_t id) { return pinned.contains(id); });
    std::erase_if(same_shape, [&](std::uint32_t id) { return pinned.contains(id); });
    erase_keys_in(remodel_parts, pinned);
    erase_keys_in(palette_translations, pinned);
    erase_parts_in(bare_parts, pinned);
    erase_parts_in(hair_styles, pinned);

    if (world_cell && touches_room_looks(pinned)) {
      IdSet dropped;
      position = 0;
      for (const std::uint32_t room : rooms) {
        co_await Tick::every(pace, position++, kIdsPerUnit);
        const auto cell = get<assets::EnvCell>(*world_cell, room);
        if (!cell) {
          continue;
        }
        bool looks_touched = pinned.contains(cell->environment.value);
        for (std::size_t i = 0; !looks_touched && i < cell->surfaces.size(); ++i) {
          looks_touched = surface_touched(cell->surfaces[i].value);
        }
        if (looks_touched) {
          dropped.insert(room);
        }
      }
      std::erase_if(rooms, [&](std::uint32_t room) { return dropped.contains(room); });
    }
  }
  if (world_cell) {
    const IdSet cells = co_await touched(world_cell, pace);
    std::erase_if(rooms, [&](std::uint32_t room) { return cells.contains(room); });
  }
  co_return before - (kept_ids.size() + rooms.size());
}

}  // namespace ostrel::object_identity
