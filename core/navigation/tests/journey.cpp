#include <ostrel/navigation/journey.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace ostrel::navigation {
namespace {

using primitives::CellId;

Position at(std::uint32_t cell, float x, float y, float z = 0.0F) {
  Position p;
  p.cell = CellId{cell};
  p.frame.origin = {x, y, z};
  return p;
}

// Outdoor cells have a low index; interior cells of a landblock form one closed set named
// by the landblock; index 0xFFFF cannot be told.
std::optional<Realm> test_realm(const Position& p) {
  const auto index = p.cell.cell_index();
  if (index == 0xFFFF) {
    return std::nullopt;
  }
  if (index < 0x100) {
    return Realm::outdoors();
  }
  return Realm::cells(p.cell.value >> 16);
}

PortalEdge portal(Position from, Position to, EdgeSource source = EdgeSource::Learned,
                  std::string name = "portal") {
  PortalEdge e;
  e.name = std::move(name);
  e.from = from;
  e.to = to;
  e.source = source;
  return e;
}

std::vector<const PortalEdge*> refs(const std::vector<PortalEdge>& edges) {
  std::vector<const PortalEdge*> out;
  for (const auto& e : edges) {
    out.push_back(&e);
  }
  return out;
}

std::optional<Journey> plan(const Position& from, const Position& to,
                            const std::vector<PortalEdge>& portals,
                            const std::vector<journey::Teleport>& teleports = {},
                            const std::vector<HandBack>& hand_backs = {},
                            EntrySearch search = EntrySearch::Rings, PlanWork* work = nullptr) {
  const auto r = refs(portals);
  return plan_journey_with(from, to, r, teleports, hand_backs, test_realm, JourneyCosts{}, search,
                           work);
}

float walk_factor() {
  const JourneyCosts c;
  return c.walk / c.speed;
}

TEST(Journey, SameRealmWithoutPortalsIsOneWalk) {
  const Position from = at(0x10100001, 10, 10);
  const Position to = at(0x10110002, 50, 100, 5);
  const auto journey = plan(from, to, {});
  ASSERT_TRUE(journey.has_value());
  ASSERT_EQ(journey->legs.size(), 1U);
  EXPECT_EQ(journey->legs[0], Leg{Walk{to}});
  EXPECT_FLOAT_EQ(journey->cost, walk_factor() * global_distance(from, to));
  EXPECT_FLOAT_EQ(walk_factor(), 0.26F);
}

TEST(Journey, UnknownOrUnreachableRealmsHaveNoJourney) {
  const Position from = at(0x10100001, 10, 10);
  const Position closed = at(0x20200105, 1, 1);
  // A portal into another closed set does not help.
  const std::vector<PortalEdge> elsewhere{portal(at(0x10100001, 20, 10), at(0x30300105, 1, 1))};
  EXPECT_FALSE(plan(from, closed, elsewhere).has_value());
  EXPECT_FALSE(plan(from, at(0x10100001 | 0xFFFF, 0, 0), {}).has_value());
  EXPECT_FALSE(plan(at(0x1010FFFF, 0, 0), from, {}).has_value());
  // A portal whose exit cannot be told is passed over.
  const std::vector<PortalEdge> unknown{portal(at(0x10100001, 20, 10), at(0x2020FFFF, 1, 1))};
  EXPECT_FALSE(plan(from, closed, unknown).has_value());
}

TEST(Journey, PortalCostDependsOnTrust) {
  const Position from = at(0x10100001, 0, 10);
  const Position entry = at(0x10100001, 10, 10);
  const Position exit = at(0x20200105, 0, 0);
  const Position to = at(0x20200105, 10, 0);
  const JourneyCosts c;
  for (const auto source : {EdgeSource::Learned, EdgeSource::Published, EdgeSource::Hint}) {
    const std::vector<PortalEdge> portals{portal(entry, exit, source)};
    const auto journey = plan(from, to, portals);
    ASSERT_TRUE(journey.has_value());
    const float expected = walk_factor() * 10.0F +
                           (c.portal + c.distrust * (1.0F - trust(source))) + walk_factor() * 10.0F;
    EXPECT_NEAR(journey->cost, expected, 1e-4F);
    ASSERT_EQ(journey->legs.size(), 3U);
    EXPECT_EQ(journey->legs[0], Leg{Walk{entry}});
    EXPECT_EQ(journey->legs[1], Leg{portals[0]});
    EXPECT_EQ(journey->legs[2], Leg{Walk{to}});
  }
  EXPECT_FLOAT_EQ(trust(EdgeSource::Hint), 0.5F);
  EXPECT_FLOAT_EQ(trust(EdgeSource::Published), 0.9F);
  EXPECT_FLOAT_EQ(trust(EdgeSource::Learned), 1.0F);
}

TEST(Journey, ExpensivePortalLosesToALongerWalk) {
  // Walking 50 units costs 13 seconds; a hint portal that saves the walk costs 23 plus the
  // walks to and from it, a learned one 8.
  const Position from = at(0x10100001, 0, 0);
  const Position to = at(0x10100001, 50, 0);
  const std::vector<PortalEdge> hint{
      portal(at(0x10100001, 2, 0), at(0x10100001, 49, 0), EdgeSource::Hint)};
  const auto walked = plan(from, to, hint);
  ASSERT_TRUE(walked.has_value());
  const float hint_cost = walk_factor() * 3.0F + 23.0F;
  EXPECT_LT(walk_factor() * 50.0F, hint_cost);
  EXPECT_EQ(walked->legs.size(), 1U);
  EXPECT_FLOAT_EQ(walked->cost, walk_factor() * 50.0F);

  const std::vector<PortalEdge> learned{portal(at(0x10100001, 2, 0), at(0x10100001, 49, 0))};
  const auto jumped = plan(from, to, learned);
  ASSERT_TRUE(jumped.has_value());
  EXPECT_EQ(jumped->legs.size(), 3U);
  EXPECT_NEAR(jumped->cost, walk_factor() * 3.0F + 8.0F, 1e-4F);
}

TEST(Journey, TeleportsAreTakenFromTheStartAndChainIntoPortals) {
  const Position from = at(0x10100001, 0, 0);
  // Only a teleport reaches the closed set holding the portal to the goal's closed set.
  const Position landing = at(0x40400105, 0, 0);
  const Position entry = at(0x40400105, 0, 10);
  const Position to = at(0x50500105, 5, 5);
  const std::vector<PortalEdge> portals{portal(entry, at(0x50500105, 0, 5))};
  const journey::Teleport recall{"Recall", std::nullopt, Recall::of_spell(7), landing, 0};
  const auto journey = plan(from, to, portals, {recall});
  ASSERT_TRUE(journey.has_value());
  ASSERT_EQ(journey->legs.size(), 4U);
  EXPECT_EQ(journey->legs[0], Leg{recall});
  EXPECT_EQ(journey->legs[1], Leg{Walk{entry}});
  EXPECT_EQ(journey->legs[2], Leg{portals[0]});
  EXPECT_EQ(journey->legs[3], Leg{Walk{to}});
  const JourneyCosts c;
  EXPECT_NEAR(journey->cost,
              c.portal + c.recall + walk_factor() * 10.0F + c.portal + walk_factor() * 5.0F, 1e-4F);

  // A teleport landing in a realm that cannot lead to the goal is not used.
  const journey::Teleport useless{"Other", 3U, Recall::of_spell(8), at(0x60600105, 0, 0), 0};
  EXPECT_FALSE(plan(from, to, {}, {useless}).has_value());
}

TEST(Journey, TeleportFromAPortalExitWhenTheStartCannotReachTheGoalOtherwise) {
  // The goal is outdoors, but starting in a closed set whose only way out is a portal to
  // another closed set; the teleport from the start is still cheapest.
  const Position from = at(0x70700105, 0, 0);
  const Position to = at(0x10100001, 0, 0);
  const std::vector<PortalEdge> portals{portal(at(0x70700105, 1, 0), at(0x80800105, 0, 0))};
  const journey::Teleport home{"Home", std::nullopt, Recall::lifestone(), at(0x10100001, 3, 4), 0};
  const auto journey = plan(from, to, portals, {home});
  ASSERT_TRUE(journey.has_value());
  ASSERT_EQ(journey->legs.size(), 2U);
  EXPECT_EQ(journey->legs[0], Leg{home});
  EXPECT_EQ(journey->legs[1], Leg{Walk{to}});
  EXPECT_NEAR(journey->cost, 12.0F + walk_factor() * 5.0F, 1e-4F);
}

TEST(Journey, HandBackCostsSixtySecondsPlusTheWalks) {
  const Position from = at(0x10100001, 0, 0);
  const HandBack person{"Keeper", "Token", 0x5000000AU, at(0x10100001, 0, 20),
                        at(0x90900105, 0, 0)};
  const Position to = at(0x90900105, 0, 7);
  const auto journey = plan(from, to, {}, {}, {person});
  ASSERT_TRUE(journey.has_value());
  ASSERT_EQ(journey->legs.size(), 3U);
  EXPECT_EQ(journey->legs[1], Leg{person});
  EXPECT_NEAR(journey->cost,
              walk_factor() * 20.0F + JourneyCosts{}.hand_back + walk_factor() * 7.0F, 1e-4F);
}

TEST(Journey, EqualCostsKeepTheFirstWayFound) {
  const Position from = at(0x10100001, 50, 50);
  const Position to = at(0xA0A00105, 0, 0);
  // Two portals at the same distance from the start, with exits at the same distance from
  // the goal.
  const auto a = portal(at(0x10100001, 60, 50), at(0xA0A00105, 10, 0), EdgeSource::Learned, "a");
  const auto b = portal(at(0x10100001, 40, 50), at(0xA0A00105, -10, 0), EdgeSource::Learned, "b");
  for (const auto& order : {std::vector<PortalEdge>{a, b}, std::vector<PortalEdge>{b, a}}) {
    const auto journey = plan(from, to, order);
    ASSERT_TRUE(journey.has_value());
    ASSERT_EQ(journey->legs.size(), 3U);
    EXPECT_EQ(std::get<PortalEdge>(journey->legs[1]).name, order[0].name);
  }
}

TEST(Journey, ReachFollowsLinksEachWay) {
  const Realm o = Realm::outdoors();
  const Realm a = Realm::cells(1);
  const Realm b = Realm::cells(2);
  const Realm c = Realm::landblock(3);
  const std::vector<RealmLink> links{{o, a}, {a, b}, {c, o}};
  EXPECT_EQ(reach(o, links, {}, Direction::Forward), (std::vector<Realm>{o, a, b}));
  const std::vector<Realm> extra{c};
  // Sorted: outdoors, then landblocks, then closed sets.
  EXPECT_EQ(reach(a, links, extra, Direction::Forward), (std::vector<Realm>{o, c, a, b}));
  EXPECT_EQ(reach(b, links, {}, Direction::Backward), (std::vector<Realm>{o, c, a, b}));
  EXPECT_EQ(reach(c, links, extra, Direction::Backward), (std::vector<Realm>{c}));
  // Outdoor realms match whatever number they carry.
  EXPECT_EQ(reach(Realm{Realm::Kind::Outdoors, 9}, links, {}, Direction::Forward),
            (std::vector<Realm>{o, a, b}));
}

TEST(CharacterState, TeleportsNeedALearntDestinationAndTheSkill) {
  PortalStore store;
  const Position dest = at(0x1, 1, 1, 1);
  store.learn_recall("Ana", Recall::of_spell(300), dest, 1);
  store.learn_recall("Ana", Recall::lifestone(), dest, 1);
  store.learn_recall("Bo", Recall::marketplace(), dest, 1);
  CharacterState ana;
  ana.name = "Ana";
  ana.spells = {{"Portal Recall", 300, 300}, {"Unknown Recall", 301, 0}};
  ana.items = {{0x7000001U, 300, "Recall Gem"}};
  ana.recalls = {{Recall::lifestone(), "lifestone"}, {Recall::marketplace(), "marketplace"}};
  const journey::Teleport spell{"Portal Recall", std::nullopt, Recall::of_spell(300), dest, 300};
  const journey::Teleport gem{"Recall Gem", 0x7000001U, Recall::of_spell(300), dest, 0};
  const journey::Teleport life{"lifestone", std::nullopt, Recall::lifestone(), dest, 0};

  struct Case {
    std::optional<std::uint32_t> skill;
    bool can_cast;
    bool spell_offered;
  };
  for (const Case c : {Case{300, true, true}, Case{std::nullopt, true, true},
                       Case{299, true, false}, Case{400, false, false}}) {
    ana.skill = c.skill;
    ana.can_cast = c.can_cast;
    std::vector<journey::Teleport> expected;
    if (c.spell_offered) {
      expected.push_back(spell);
    }
    expected.push_back(gem);
    expected.push_back(life);
    EXPECT_EQ(ana.teleports(store), expected);
  }
}

// A deterministic generator for the synthetic worlds.
struct Lcg {
  std::uint64_t state;
  std::uint32_t next() {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  }
  float unit() { return static_cast<float>(next() % 100000U) / 100000.0F; }
};

Position outdoor(Lcg& rng, int blocks) {
  const auto bx = static_cast<std::uint32_t>(rng.next() % static_cast<std::uint32_t>(blocks));
  const auto by = static_cast<std::uint32_t>(rng.next() % static_cast<std::uint32_t>(blocks));
  return at((bx << 24) | (by << 16) | 0x1U, rng.unit() * 192.0F, rng.unit() * 192.0F);
}

struct World {
  std::vector<PortalEdge> portals;
  std::vector<journey::Teleport> teleports;
  std::vector<HandBack> hand_backs;
};

World synthetic(std::uint64_t seed, std::size_t portal_count) {
  Lcg rng{seed};
  World w;
  for (std::size_t i = 0; i < portal_count; ++i) {
    const auto source = static_cast<EdgeSource>(rng.next() % 3U);
    Position to = outdoor(rng, 40);
    if (rng.next() % 4U == 0) {
      to.cell.value = (to.cell.value & 0xFFFF0000U) | 0x0105U;
    }
    Position from = outdoor(rng, 40);
    if (rng.next() % 5U == 0) {
      from.cell.value = (from.cell.value & 0xFFFF0000U) | 0x0105U;
    }
    w.portals.push_back(portal(from, to, source, "p" + std::to_string(i)));
  }
  for (std::size_t i = 0; i < 6; ++i) {
    w.teleports.push_back({"t" + std::to_string(i), std::nullopt,
                           Recall::of_spell(static_cast<std::uint32_t>(i)), outdoor(rng, 40), 0});
  }
  for (std::size_t i = 0; i < 4; ++i) {
    w.hand_backs.push_back(
        {"h" + std::to_string(i), "token", std::nullopt, outdoor(rng, 40), outdoor(rng, 40)});
  }
  return w;
}

TEST(Journey, RingSearchPlansTheSameJourneyAsRelaxingEveryEntry) {
  std::uint64_t ring_walks = 0;
  std::uint64_t plain_walks = 0;
  for (std::uint64_t seed = 1; seed <= 12; ++seed) {
    const World w = synthetic(seed, 80 + seed * 40);
    Lcg rng{seed * 977};
    for (int trial = 0; trial < 4; ++trial) {
      const Position from = outdoor(rng, 40);
      Position to = outdoor(rng, 40);
      if (trial % 2 == 1) {
        to = w.portals[rng.next() % w.portals.size()].to.value();
      }
      PlanWork ring;
      PlanWork every;
      const auto a =
          plan(from, to, w.portals, w.teleports, w.hand_backs, EntrySearch::Rings, &ring);
      const auto b =
          plan(from, to, w.portals, w.teleports, w.hand_backs, EntrySearch::EveryEntry, &every);
      ASSERT_EQ(a.has_value(), b.has_value()) << seed << " " << trial;
      if (a) {
        EXPECT_EQ(*a, *b) << seed << " " << trial;
      }
      ring_walks += ring.walks;
      plain_walks += every.walks;
    }
  }
  EXPECT_LT(ring_walks, plain_walks);
}

// entry_count portals outdoors, at least nine blocks from the start, leading outdoors.
std::vector<PortalEdge> entries_far_away(std::size_t entry_count) {
  std::vector<PortalEdge> out;
  for (std::size_t i = 0; i < entry_count; ++i) {
    const auto bx = static_cast<std::uint32_t>(10 + i % 30);
    const auto by = static_cast<std::uint32_t>(10 + i / 30);
    const Position from = at((bx << 24) | (by << 16) | 1U, 96, 96);
    out.push_back(portal(from, at(0x05050001, 0, 0)));
  }
  return out;
}

TEST(Journey, RingsStartAtSixtyFiveEntriesOnceTheGoalHasACost) {
  // The start walks to the goal first (it shares the realm), so the goal has a cost when
  // the start's walks to the entries are made.
  const Position from = at(0x01010001, 10, 10);
  const Position to = at(0x01010001, 20, 10);
  for (const std::size_t count : {std::size_t{64}, std::size_t{65}, std::size_t{200}}) {
    const auto portals = entries_far_away(count);
    PlanWork ring;
    PlanWork every;
    const auto a = plan(from, to, portals, {}, {}, EntrySearch::Rings, &ring);
    const auto b = plan(from, to, portals, {}, {}, EntrySearch::EveryEntry, &every);
    ASSERT_TRUE(a.has_value());
    EXPECT_EQ(*a, *b);
    EXPECT_EQ(a->legs.size(), 1U);
    EXPECT_EQ(every.walks, count);
    if (count <= 64) {
      EXPECT_EQ(ring.walks, count);
    } else {
      // Every entry lies beyond the bound: none is looked at.
      EXPECT_EQ(ring.walks, 0U);
    }
  }
}

}  // namespace
}  // namespace ostrel::navigation
