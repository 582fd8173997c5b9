#include <ostrel/client-runtime/login_conversions.hpp>

#include <ostrel/dat/digest.hpp>
#include <ostrel/dat/layout.hpp>
#include <ostrel/primitives/le.hpp>

namespace ostrel::client_runtime {

namespace {

client_contract::CharacterIdentity identity_of(const protocol::CharacterIdentity& c) {
  return {c.name, c.gid.value, c.seconds_greyed_out};
}

// The container's iteration set: its own iteration-list record, or the single iteration a
// classic header records.
std::optional<protocol::MostlyConsecutiveIntSet> iteration_set(const dat::DatFile& container) {
  if (!container.contains(dat::kIterationListId)) {
    if (!container.header_iteration()) {
      return std::nullopt;
    }
    const auto n = static_cast<std::int32_t>(*container.header_iteration());
    if (n < 0) {
      return std::nullopt;
    }
    return protocol::MostlyConsecutiveIntSet{n, {-n, 1}};
  }
  auto record = container.read(dat::kIterationListId);
  if (!record || record->size() < 4) {
    return std::nullopt;
  }
  protocol::MostlyConsecutiveIntSet set;
  set.iterations = static_cast<std::int32_t>(primitives::le::u32(*record, 0));
  // Bytes beyond the last whole word are not part of the list.
  for (std::size_t at = 4; at + 4 <= record->size(); at += 4) {
    set.ints.push_back(static_cast<std::int32_t>(primitives::le::u32(*record, at)));
  }
  return set;
}

struct Tagged {
  const dat::DatFile* container;
  ContainerTag tag;
};

// The containers the answer names, in its order.
std::vector<Tagged> answered_containers(const dat::RetailDatStore& store, bool asks_highres) {
  std::vector<Tagged> out;
  auto add = [&](const dat::SharedDat& file, ContainerTag tag) {
    if (file) {
      out.push_back({file.get(), tag});
    }
  };
  add(store.portal(), container_tag::kPortal);
  add(store.local(), container_tag::kLocal);
  add(store.cell(), container_tag::kCell);
  if (asks_highres) {
    add(store.highres(), container_tag::kHighRes);
  }
  return out;
}

}  // namespace

client_contract::CharacterSet character_set_from_login(const protocol::LoginCharacterSet& set) {
  client_contract::CharacterSet out;
  for (const auto& c : set.characters) {
    out.characters.push_back(identity_of(c));
  }
  for (const auto& c : set.deleted) {
    out.deleted.push_back(identity_of(c));
  }
  out.status = set.status;
  out.allowed = std::max(0, static_cast<std::int32_t>(set.num_allowed_characters));
  out.account = set.account;
  out.flags = {false, set.has_corvessa != 0, false};
  return out;
}

protocol::CharGenResult chargen_result_to_wire(const client_contract::CharGenResultData& d) {
  protocol::CharGenResult r;
  r.version = 1;
  r.heritage_group = d.heritage_group;
  r.gender = d.gender;
  r.eyes_strip = static_cast<std::uint32_t>(d.eyes_strip);
  r.nose_strip = d.nose_strip;
  r.mouth_strip = d.mouth_strip;
  r.hair_color = d.hair_color;
  r.eye_color = d.eye_color;
  r.hair_style = d.hair_style;
  r.headgear_style = d.headgear_style;
  r.headgear_color = d.headgear_color;
  r.shirt_style = d.shirt_style;
  r.shirt_color = d.shirt_color;
  r.trousers_style = d.trousers_style;
  r.trousers_color = d.trousers_color;
  r.footwear_style = d.footwear_style;
  r.footwear_color = d.footwear_color;
  r.skin_shade = d.skin_shade;
  r.hair_shade = d.hair_shade;
  r.headgear_shade = d.headgear_shade;
  r.shirt_shade = d.shirt_shade;
  r.trousers_shade = d.trousers_shade;
  r.footwear_shade = d.footwear_shade;
  r.template_num = d.template_num;
  r.strength = d.strength;
  r.endurance = d.endurance;
  r.coordination = d.coordination;
  r.quickness = d.quickness;
  r.focus = d.focus;
  r.self_ = d.self_;
  r.slot = d.slot;
  r.class_id = d.class_id;
  r.skill_advancement_classes = d.skill_advancement_classes;
  r.name = d.name;
  r.start_area = d.start_area;
  r.is_admin = d.is_admin;
  r.is_envoy = d.is_envoy;
  r.checksum_value = 0;
  return r;
}

protocol::DddInterrogationResponse ddd_interrogation_response(
    const dat::RetailDatStore& store, std::uint32_t interrogation_flags, bool want_overlay_bases,
    std::optional<std::span<const std::uint8_t>> world_key) {
  protocol::DddInterrogationResponse response;
  response.client_language = 1;
  const std::vector<Tagged> containers =
      answered_containers(store, (interrogation_flags & kAsksHighRes) != 0);
  for (const Tagged& c : containers) {
    if (auto set = iteration_set(*c.container)) {
      response.iters_with_keys.push_back({c.tag.first, c.tag.second, std::move(*set)});
    }
  }
  if (!want_overlay_bases) {
    response.flags = 0;
    return response;
  }
  for (const Tagged& c : containers) {
    response.overlay_bases.push_back(
        {c.tag.first, c.tag.second, dat::overlay::fingerprint(*c.container)});
  }
  response.flags = 3;
  if (world_key) {
    response.overlay_bases.push_back({container_tag::kWorld.first, container_tag::kWorld.second,
                                      dat::overlay::world_hash(*world_key)});
    response.flags = 7;
  }
  return response;
}

}  // namespace ostrel::client_runtime
