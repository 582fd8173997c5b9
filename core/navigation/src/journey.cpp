#include <ostrel/navigation/journey.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <queue>
#include <unordered_map>

namespace ostrel::navigation {

namespace {

// A realm with more entries than this is searched in rings of blocks once the goal has a
// cost.
constexpr std::size_t kPlainEntryLimit = 64;
constexpr float kBlock = primitives::kLandblockSize;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// Outdoors carries no number, so two outdoor realms always match.
Realm normal(Realm realm) {
  if (realm.kind == Realm::Kind::Outdoors) {
    realm.id = 0;
  }
  return realm;
}

std::optional<Realm> realm_at(const RealmOf& realm_of, const Position& position) {
  const auto realm = realm_of(position);
  if (!realm) {
    return std::nullopt;
  }
  return normal(*realm);
}

std::int32_t block_of(float global) {
  const float b = std::floor(global / kBlock);
  // Saturating: a position far outside the world must not overflow the block number.
  if (!(b > -2147483648.0F)) {
    return std::numeric_limits<std::int32_t>::min();
  }
  if (b >= 2147483648.0F) {
    return std::numeric_limits<std::int32_t>::max();
  }
  return static_cast<std::int32_t>(b);
}

struct Block {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

Block block_of(const Position& position) {
  const auto g = global(position);
  return {block_of(g.x), block_of(g.y)};
}

std::uint64_t block_key(std::int32_t x, std::int32_t y) {
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(x)) << 32) |
         static_cast<std::uint32_t>(y);
}

struct BlockHash {
  std::size_t operator()(std::uint64_t key) const {
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDULL;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
  }
};

enum class NodeKind : std::uint8_t { Start, Goal, Entry, Exit, Teleport };

struct Node {
  NodeKind kind = NodeKind::Start;
  // The link of an entry or exit, the teleport of a teleport node.
  std::size_t index = 0;
  Position at;
  Realm realm;
};

struct Targets {
  std::vector<std::size_t> entries;
  Block low{std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::max()};
  Block high{std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::min()};
  std::unordered_map<std::uint64_t, std::vector<std::size_t>, BlockHash> blocks;
};

// What brought the search to a node: a walk, a link's jump or a teleport.
struct Step {
  enum class Kind : std::uint8_t { None, Walk, Link, Teleport };
  Kind kind = Kind::None;
  std::size_t previous = 0;
  std::size_t index = 0;
};

struct Open {
  float cost;
  std::size_t node;
  // The priority queue pops its greatest: the lowest cost, then the lowest node number.
  friend bool operator<(const Open& a, const Open& b) {
    if (a.cost != b.cost) {
      return a.cost > b.cost;
    }
    return a.node > b.node;
  }
};

std::int64_t gap(std::int32_t a, std::int32_t b) {
  return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

}  // namespace

float trust(EdgeSource source) {
  switch (source) {
    case EdgeSource::Hint:
      return 0.5F;
    case EdgeSource::Published:
      return 0.9F;
    case EdgeSource::Learned:
      return 1.0F;
  }
  return 0.5F;
}

std::vector<journey::Teleport> CharacterState::teleports(const PortalStore& store) const {
  std::vector<journey::Teleport> out;
  if (can_cast) {
    for (const auto& spell : spells) {
      if (skill && *skill < spell.threshold) {
        continue;
      }
      const Recall recall = Recall::of_spell(spell.spell);
      if (const auto to = store.recall_destination(name, recall)) {
        out.push_back({spell.name, std::nullopt, recall, *to, spell.threshold});
      }
    }
  }
  for (const auto& item : items) {
    const Recall recall = Recall::of_spell(item.spell);
    if (const auto to = store.recall_destination(name, recall)) {
      out.push_back({item.name, item.object, recall, *to, 0});
    }
  }
  for (const auto& built_in : recalls) {
    if (const auto to = store.recall_destination(name, built_in.recall)) {
      out.push_back({built_in.name, std::nullopt, built_in.recall, *to, 0});
    }
  }
  return out;
}

std::vector<Realm> reach(const Realm& start, std::span<const RealmLink> links,
                         std::span<const Realm> extra, Direction direction) {
  std::map<Realm, std::vector<Realm>> next;
  for (const auto& link : links) {
    const Realm a = normal(direction == Direction::Forward ? link.entry : link.exit);
    const Realm b = normal(direction == Direction::Forward ? link.exit : link.entry);
    next[a].push_back(b);
  }
  std::map<Realm, bool> seen;
  std::vector<Realm> pending;
  const auto add = [&](const Realm& realm) {
    if (seen.emplace(normal(realm), true).second) {
      pending.push_back(normal(realm));
    }
  };
  add(start);
  if (direction == Direction::Forward) {
    for (const auto& realm : extra) {
      add(realm);
    }
  }
  while (!pending.empty()) {
    const Realm realm = pending.back();
    pending.pop_back();
    if (const auto found = next.find(realm); found != next.end()) {
      for (const auto& b : found->second) {
        add(b);
      }
    }
  }
  std::vector<Realm> out;
  out.reserve(seen.size());
  for (const auto& [realm, unused] : seen) {
    out.push_back(realm);
  }
  return out;
}

std::optional<Journey> plan_journey_with(const Position& from, const Position& to,
                                         std::span<const PortalEdge* const> portals,
                                         std::span<const journey::Teleport> teleports,
                                         std::span<const HandBack> hand_backs,
                                         const RealmOf& realm_of, const JourneyCosts& costs,
                                         EntrySearch search, PlanWork* work) {
  const auto start_realm = realm_at(realm_of, from);
  const auto goal_realm = realm_at(realm_of, to);
  if (!start_realm || !goal_realm) {
    return std::nullopt;
  }

  // Links: the portals, then the hand-backs, each with its realm pair when both are known.
  const std::size_t link_count = portals.size() + hand_backs.size();
  const auto entry_of = [&](std::size_t link) -> const Position& {
    return link < portals.size() ? portals[link]->from : hand_backs[link - portals.size()].at;
  };
  const auto exit_of = [&](std::size_t link) -> const Position& {
    return link < portals.size() ? *portals[link]->to : hand_backs[link - portals.size()].to;
  };
  std::vector<std::optional<RealmLink>> pairs(link_count);
  std::vector<RealmLink> known_pairs;
  for (std::size_t i = 0; i < link_count; ++i) {
    if (i < portals.size() && !portals[i]->to) {
      continue;
    }
    const auto entry = realm_at(realm_of, entry_of(i));
    const auto exit = realm_at(realm_of, exit_of(i));
    if (entry && exit) {
      pairs[i] = RealmLink{*entry, *exit};
      known_pairs.push_back(*pairs[i]);
    }
  }
  std::vector<std::optional<Realm>> teleport_realms(teleports.size());
  std::vector<Realm> known_teleport_realms;
  for (std::size_t i = 0; i < teleports.size(); ++i) {
    teleport_realms[i] = realm_at(realm_of, teleports[i].to);
    if (teleport_realms[i]) {
      known_teleport_realms.push_back(*teleport_realms[i]);
    }
  }

  const auto forward = reach(*start_realm, known_pairs, known_teleport_realms, Direction::Forward);
  if (!std::binary_search(forward.begin(), forward.end(), *goal_realm)) {
    return std::nullopt;
  }
  const auto backward = reach(*goal_realm, known_pairs, {}, Direction::Backward);
  const auto in = [](const std::vector<Realm>& set, const Realm& realm) {
    return std::binary_search(set.begin(), set.end(), realm);
  };

  // Nodes: only links that can lie on a path and teleports that can lead to the goal.
  std::vector<Node> nodes{{NodeKind::Start, 0, from, *start_realm},
                          {NodeKind::Goal, 0, to, *goal_realm}};
  std::vector<std::size_t> exit_node(link_count, 0);
  for (std::size_t i = 0; i < link_count; ++i) {
    if (pairs[i] && in(forward, pairs[i]->entry) && in(backward, pairs[i]->exit)) {
      nodes.push_back({NodeKind::Entry, i, entry_of(i), pairs[i]->entry});
      exit_node[i] = nodes.size();
      nodes.push_back({NodeKind::Exit, i, exit_of(i), pairs[i]->exit});
    }
  }
  std::vector<std::size_t> teleport_nodes;
  for (std::size_t i = 0; i < teleports.size(); ++i) {
    if (teleport_realms[i] && in(backward, *teleport_realms[i])) {
      teleport_nodes.push_back(nodes.size());
      nodes.push_back({NodeKind::Teleport, i, teleports[i].to, *teleport_realms[i]});
    }
  }
  std::map<Realm, Targets> targets;
  for (std::size_t n = 0; n < nodes.size(); ++n) {
    if (nodes[n].kind != NodeKind::Entry) {
      continue;
    }
    Targets& t = targets[nodes[n].realm];
    const Block b = block_of(nodes[n].at);
    t.entries.push_back(n);
    t.low = {std::min(t.low.x, b.x), std::min(t.low.y, b.y)};
    t.high = {std::max(t.high.x, b.x), std::max(t.high.y, b.y)};
    t.blocks[block_key(b.x, b.y)].push_back(n);
  }

  const float walk_factor = costs.walk / costs.speed;
  const float teleport_cost = costs.portal + costs.recall;
  std::vector<float> cost(nodes.size(), kInfinity);
  std::vector<bool> closed(nodes.size(), false);
  std::vector<Step> step(nodes.size());
  std::priority_queue<Open> open;
  cost[0] = 0.0F;
  open.push({0.0F, 0});

  std::uint64_t walks = 0;
  while (!open.empty()) {
    const auto [c, n] = open.top();
    open.pop();
    if (closed[n] || c > cost[n]) {
      continue;
    }
    closed[n] = true;
    if (n == 1 || !(c < cost[1])) {
      break;
    }
    const auto relax = [&](std::size_t m, Step::Kind kind, std::size_t index, float leg) {
      if (closed[m]) {
        return;
      }
      const float total = c + leg;
      if (total < cost[m]) {
        cost[m] = total;
        step[m] = {kind, n, index};
        open.push({total, m});
      }
    };
    const Node& node = nodes[n];
    if (node.kind == NodeKind::Entry) {
      const std::size_t link = node.index;
      const float leg = link < portals.size()
                            ? costs.portal + costs.distrust * (1.0F - trust(portals[link]->source))
                            : costs.hand_back;
      relax(exit_node[link], Step::Kind::Link, link, leg);
    }
    for (const std::size_t t : teleport_nodes) {
      relax(t, Step::Kind::Teleport, nodes[t].index, teleport_cost);
    }
    if (node.realm == *goal_realm) {
      relax(1, Step::Kind::Walk, 0, walk_factor * global_distance(node.at, to));
    }
    const auto found = targets.find(node.realm);
    if (found == targets.end()) {
      continue;
    }
    const Targets& t = found->second;
    const auto walk_to = [&](std::size_t m) {
      if (m != n) {
        ++walks;
        relax(m, Step::Kind::Walk, 0, walk_factor * global_distance(node.at, nodes[m].at));
      }
    };
    if (search == EntrySearch::EveryEntry || t.entries.size() <= kPlainEntryLimit ||
        cost[1] == kInfinity) {
      for (const std::size_t m : t.entries) {
        walk_to(m);
      }
      continue;
    }
    const Block b = block_of(node.at);
    const std::int64_t rings =
        std::max({gap(b.x, t.low.x), gap(b.x, t.high.x), gap(b.y, t.low.y), gap(b.y, t.high.y)});
    const auto visit = [&](std::int64_t x, std::int64_t y) {
      if (x < std::numeric_limits<std::int32_t>::min() ||
          x > std::numeric_limits<std::int32_t>::max() ||
          y < std::numeric_limits<std::int32_t>::min() ||
          y > std::numeric_limits<std::int32_t>::max()) {
        return;
      }
      const auto cell =
          t.blocks.find(block_key(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y)));
      if (cell != t.blocks.end()) {
        for (const std::size_t m : cell->second) {
          walk_to(m);
        }
      }
    };
    for (std::int64_t q = 0; q <= rings; ++q) {
      // Every entry in this ring or beyond is at least (q - 1) blocks away.
      const float bound =
          c + walk_factor * static_cast<float>(std::max<std::int64_t>(q - 1, 0)) * kBlock;
      if (!(bound < cost[1])) {
        break;
      }
      for (std::int64_t dx = -q; dx <= q; ++dx) {
        if (dx == -q || dx == q) {
          for (std::int64_t dy = -q; dy <= q; ++dy) {
            visit(b.x + dx, b.y + dy);
          }
        } else {
          visit(b.x + dx, b.y - q);
          visit(b.x + dx, b.y + q);
        }
      }
    }
  }
  if (work != nullptr) {
    work->walks = walks;
  }
  if (cost[1] == kInfinity) {
    return std::nullopt;
  }

  Journey journey;
  journey.cost = cost[1];
  for (std::size_t n = 1; n != 0; n = step[n].previous) {
    const Step& s = step[n];
    switch (s.kind) {
      case Step::Kind::Walk:
        journey.legs.emplace_back(Walk{nodes[n].at});
        break;
      case Step::Kind::Link:
        if (s.index < portals.size()) {
          journey.legs.emplace_back(*portals[s.index]);
        } else {
          journey.legs.emplace_back(hand_backs[s.index - portals.size()]);
        }
        break;
      case Step::Kind::Teleport:
        journey.legs.emplace_back(teleports[s.index]);
        break;
      case Step::Kind::None:
        return std::nullopt;
    }
  }
  std::reverse(journey.legs.begin(), journey.legs.end());
  return journey;
}

}  // namespace ostrel::navigation
