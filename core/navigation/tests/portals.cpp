#include <ostrel/navigation/portals.hpp>

#include <gtest/gtest.h>

#include <algorithm>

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

std::string join(const std::vector<std::string>& fields) {
  std::string out;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    out += (i > 0 ? "\t" : "") + fields[i];
  }
  return out;
}

// A portal line with its fields in order; the tests change one field at a time.
std::vector<std::string> portal_fields() {
  return {"portal", "learned", "1234", "Town Portal", "0xA9B40022 10.000 20.000 30.000",
          "-",      "100",     "2",    "0",           "-",
          "-",      "-",       "-"};
}

std::string store_text(std::uint32_t version, const std::vector<std::string>& lines) {
  std::string out = "velmir-navigation-store\t" + std::to_string(version) + "\n";
  for (const auto& line : lines) {
    out += line + "\n";
  }
  return out;
}

TEST(PortalStore, HeaderThatIsNotAStoreIsRefused) {
  for (const std::string text :
       {"", "velmir-navigation-store", "velmir-navigation-store\tx", "velmir-places-store\t1",
        "velmir-navigation-store\t-1", "velmir-navigation-store\t99999999999"}) {
    const auto store = PortalStore::from_text(text);
    ASSERT_FALSE(store.has_value()) << text;
    EXPECT_EQ(store.error(), StoreError::not_store());
    EXPECT_EQ(store.error().message(), "not a navigation store");
  }
}

TEST(PortalStore, NewerVersionNamesBothVersions) {
  for (const std::uint32_t version : {4U, 17U}) {
    const auto store = PortalStore::from_text(store_text(version, {}));
    ASSERT_FALSE(store.has_value());
    EXPECT_EQ(store.error().kind, StoreError::Kind::Newer);
    EXPECT_EQ(store.error().message(), "store version " + std::to_string(version) +
                                           " is newer than this client's " +
                                           std::to_string(PortalStore::kNewestVersion));
  }
  for (const std::uint32_t version : {0U, 1U, 2U, 3U}) {
    EXPECT_TRUE(PortalStore::from_text(store_text(version, {})).has_value()) << version;
  }
  // Pieces after the version are ignored.
  EXPECT_TRUE(PortalStore::from_text("velmir-navigation-store\t+2\tmore\n").has_value());
}

TEST(PortalStore, PortalFieldCountsDependOnTheVersion) {
  auto twelve = portal_fields();
  twelve.pop_back();
  auto fourteen = portal_fields();
  fourteen.push_back("future");
  struct Case {
    std::uint32_t version;
    std::vector<std::string> fields;
    bool reads;
  };
  const std::vector<Case> cases{
      {0, twelve, true},          {1, twelve, true},    {1, portal_fields(), false},
      {2, portal_fields(), true}, {2, fourteen, false}, {3, fourteen, true},
      {3, portal_fields(), true}, {3, twelve, true},
  };
  for (const auto& c : cases) {
    const auto store = PortalStore::from_text(store_text(c.version, {join(c.fields)}));
    EXPECT_EQ(store.has_value(), c.reads) << c.version << " " << c.fields.size();
    if (store) {
      ASSERT_EQ(store->portals.size(), 1U);
      EXPECT_TRUE(store->portals[0].requirements.empty());
    } else {
      EXPECT_EQ(store.error(), StoreError::at_line(2, "unknown record"));
    }
  }
}

TEST(PortalStore, EveryFieldNamesItselfWhenItDoesNotRead) {
  struct Case {
    std::size_t field;
    std::string value;
    std::string word;
  };
  const std::vector<Case> cases{
      {1, "trusted", "source"},
      {2, "12x", "wcid"},
      {2, "", "wcid"},
      {2, "4294967296", "wcid"},
      {4, "0xA9B40022 1.0 2.0", "from"},
      {4, "0xZZ 1 2 3", "from"},
      {4, "0xA9B40022 1 2 inf", "from"},
      {5, "0xA9B40022 1 nan 3", "to"},
      {6, "-5", "verified"},
      {6, "18446744073709551616", "verified"},
      {7, "-", "uses"},
      {8, "1.5", "failures"},
      {9, "2147483648", "min level"},
      {10, "ten", "max level"},
  };
  for (const auto& c : cases) {
    auto fields = portal_fields();
    fields[c.field] = c.value;
    // A comment and an empty line before the portal still count as lines.
    const auto store = PortalStore::from_text(
        store_text(2, {"world\tHome", "# learnt portals", "", join(fields)}));
    ASSERT_FALSE(store.has_value()) << c.value;
    EXPECT_EQ(store.error(), StoreError::at_line(5, c.word)) << c.value;
    EXPECT_EQ(store.error().message(), "line 5: " + c.word);
  }
}

TEST(PortalStore, RecallLinesReadExactlySixFields) {
  const std::vector<std::string> good{"recall", "Ana", "spell 2645", "0x7D640013 1.000 2.000 3.000",
                                      "50",     "4"};
  const auto store = PortalStore::from_text(store_text(2, {join(good)}));
  ASSERT_TRUE(store.has_value());
  ASSERT_EQ(store->recalls.size(), 1U);
  EXPECT_EQ(store->recalls[0].recall, Recall::of_spell(2645));
  EXPECT_EQ(store->recalls[0].to, at(0x7D640013, 1, 2, 3));

  auto five = good;
  five.pop_back();
  auto seven = good;
  seven.push_back("x");
  for (const auto& fields : {five, seven}) {
    EXPECT_EQ(PortalStore::from_text(store_text(2, {join(fields)})).error(),
              StoreError::at_line(2, "unknown record"));
  }
  const std::vector<std::pair<std::size_t, std::string>> bad{
      {2, "spell "}, {2, "spell x"}, {2, "Lifestone"}, {3, "-"}, {4, "soon"}, {5, "-1"}};
  const std::vector<std::string> words{"recall", "recall", "recall", "to", "verified", "uses"};
  for (std::size_t i = 0; i < bad.size(); ++i) {
    auto fields = good;
    fields[bad[i].first] = bad[i].second;
    EXPECT_EQ(PortalStore::from_text(store_text(2, {"", join(fields)})).error(),
              StoreError::at_line(3, words[i]))
        << bad[i].second;
  }
  EXPECT_EQ(PortalStore::from_text(store_text(2, {"bogus\t1"})).error(),
            StoreError::at_line(2, "unknown record"));
}

TEST(PortalStore, RecallWordsReadBack) {
  for (const auto& recall : {Recall::of_spell(0), Recall::of_spell(4294967295U),
                             Recall::lifestone(), Recall::marketplace()}) {
    EXPECT_EQ(Recall::parse(recall.word()), recall);
  }
  EXPECT_EQ(Recall::parse("spell +12"), Recall::of_spell(12));
  for (const char* bad : {"spell", "spell ", "spell 4294967296", "spell -1", "lifestone "}) {
    EXPECT_FALSE(Recall::parse(bad).has_value()) << bad;
  }
  EXPECT_EQ(parse_edge_source("published"), EdgeSource::Published);
  EXPECT_FALSE(parse_edge_source("Published").has_value());
}

TEST(PortalStore, PositionTextDropsEveryCellPrefixAndNeedsThreeCoordinates) {
  EXPECT_EQ(portals::read_position("0x0xa9b40022 1.5 -2.25 3"), at(0xA9B40022, 1.5F, -2.25F, 3));
  EXPECT_EQ(portals::read_position("+1F 1 2 3 extra pieces"), at(0x1F, 1, 2, 3));
  EXPECT_FALSE(portals::read_position("0xA9B40022 1.5 -2.25").has_value());
  EXPECT_FALSE(portals::read_position("0xA9B40022  1 2 3").has_value());
  EXPECT_FALSE(portals::read_position("0x1FFFFFFFF 1 2 3").has_value());
  EXPECT_FALSE(portals::read_position("").has_value());
  const auto p = at(0x0000ABCD, 1.0F / 3.0F, -7.5F, 100.0F);
  EXPECT_EQ(portals::write_position(p), "0x0000ABCD 0.333 -7.500 100.000");
}

TEST(PortalStore, StoreEscapingNestsAroundTheRequirementField) {
  EXPECT_EQ(portals::escape("a\\b\tc\nd\re"), "a\\\\b\\tc\\nd\re");
  EXPECT_EQ(portals::unescape("a\\\\b\\tc\\nd\\x\\"), "a\\b\tc\ndx");
  PortalStore store;
  store.world = "Tab\tWorld\\";
  PortalEdge edge;
  edge.name = "Name\twith\nbreaks\\and;semi";
  edge.requirements = {Requirement::quest("Q\\;x"), Requirement::event("Ev;ent", false),
                       Requirement::of(Requirement::Kind::Night)};
  edge.from = at(0xA9B40022, 1, 2, 3);
  store.portals.push_back(edge);
  store.recalls.push_back(RecallEdge{"Char\tacter\\", Recall::marketplace(), at(1, 0, 0), 9, 1});
  const std::string text = store.to_text();
  // Every record stays on one line.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  const auto back = PortalStore::from_text(text);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, store);
}

PortalStore sample_store() {
  PortalStore store;
  store.world = "Frostfell";
  PortalEdge a;
  a.name = "Old Road";
  a.wcid = 7;
  a.min_level = -3;
  a.max_level = 80;
  a.from = at(0x12340001, 10.25F, 20.5F, 0.125F);
  a.to = at(0x56780100, 1, 2, 3);
  a.verified = 1700000000;
  a.uses = 4;
  a.failures = 1;
  a.source = EdgeSource::Published;
  a.retired = "The portal is closed.";
  a.requirements = {Requirement::of(Requirement::Kind::NoPk), Requirement::account(99)};
  PortalEdge b;
  b.name = "Cave";
  b.from = at(0x01020003, 5, 5, 5);
  b.source = EdgeSource::Hint;
  store.portals = {a, b};
  store.recalls = {RecallEdge{"Ana", Recall::lifestone(), at(0x1, 1, 1, 1), 5, 2},
                   RecallEdge{"Bo", Recall::of_spell(1635), at(0x2, 2, 2, 2), 6, 3}};
  return store;
}

TEST(PortalStore, WrittenTextReadsBackEqualWithCrlfAndComments) {
  const PortalStore store = sample_store();
  const std::string text = store.to_text();
  EXPECT_TRUE(text.starts_with("velmir-navigation-store\t2\n"));
  const auto back = PortalStore::from_text(text);
  ASSERT_TRUE(back.has_value()) << back.error().message();
  EXPECT_EQ(*back, store);

  std::string crlf;
  for (const char c : text) {
    crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  }
  crlf.insert(crlf.find("\r\n") + 2, "# a comment\r\n\r\n");
  const auto from_crlf = PortalStore::from_text(crlf);
  ASSERT_TRUE(from_crlf.has_value()) << from_crlf.error().message();
  EXPECT_EQ(*from_crlf, store);
}

TEST(PortalStore, RoundTripLosesOnlyRotationDecimalsAndDashRetirement) {
  PortalStore store;
  PortalEdge edge;
  edge.name = "x";
  edge.from = at(0x1, 1.23456F, 0, 0);
  edge.from.frame.rotation = {0.0F, 0.0F, 0.0F, 1.0F};
  edge.retired = "-";
  store.portals.push_back(edge);
  const auto back = PortalStore::from_text(store.to_text());
  ASSERT_TRUE(back.has_value());
  const auto& read = back->portals[0];
  EXPECT_EQ(read.from.frame.rotation, primitives::Quat{});
  EXPECT_FLOAT_EQ(read.from.frame.origin.x, 1.235F);
  EXPECT_FALSE(read.retired.has_value());
}

TEST(PortalStore, LaterWorldLineWinsAndBareWorldIsEmpty) {
  auto store = PortalStore::from_text(store_text(2, {"world\tOne", "world\tTwo\tignored"}));
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->world, "Two");
  store = PortalStore::from_text(store_text(2, {"world\tOne", "world"}));
  ASSERT_TRUE(store.has_value());
  EXPECT_EQ(store->world, "");
}

TEST(PortalStore, FieldOfANewerClientSurvivesAReadAndAWrite) {
  auto fourteen = portal_fields();
  fourteen.push_back("colour=blue;x\\y");
  const auto thirteen = portal_fields();
  const auto store = PortalStore::from_text(store_text(3, {join(fourteen), join(thirteen)}));
  ASSERT_TRUE(store.has_value()) << store.error().message();
  EXPECT_EQ(store->portals[0].newer_field, "colour=blue;x\\y");
  EXPECT_FALSE(store->portals[1].newer_field.has_value());

  const std::string text = store->to_text();
  EXPECT_TRUE(text.starts_with("velmir-navigation-store\t3\n"));
  EXPECT_NE(text.find("\tcolour=blue;x\\y\n"), std::string::npos);
  const auto again = PortalStore::from_text(text);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(*again, *store);

  // Without such a field the store is written as version 2.
  auto plain = *store;
  plain.portals[0].newer_field.reset();
  EXPECT_TRUE(plain.to_text().starts_with("velmir-navigation-store\t2\n"));
}

TEST(PortalStore, FailureKeepsNothingOfWhatWasRead) {
  auto fields = portal_fields();
  fields[6] = "never";
  const auto store = PortalStore::from_text(store_text(
      2,
      {"world\tX", join(portal_fields()), "recall\tA\tlifestone\t0x1 1 1 1\t1\t1", join(fields)}));
  ASSERT_FALSE(store.has_value());
  EXPECT_EQ(store.error(), StoreError::at_line(5, "verified"));
}

PortalSighting sighting(std::string name, std::optional<std::uint32_t> wcid, Position p) {
  return PortalSighting{std::move(name), wcid, p};
}

TEST(PortalStore, UseNearTheRecordedDestinationOnlyConfirmsIt) {
  const Position from = at(0x10100001, 50, 50, 0);
  const Position dest = at(0x20200001, 100, 100, 0);
  PortalStore store;
  store.learn_use(sighting("Gate", 5, from), dest, 10);
  ASSERT_EQ(store.portals.size(), 1U);
  PortalEdge first = store.portals[0];
  EXPECT_EQ(first.source, EdgeSource::Learned);
  EXPECT_EQ(first.to, dest);
  EXPECT_EQ(first.uses, 1U);
  EXPECT_EQ(first.failures, 0U);
  EXPECT_EQ(first.verified, 10U);

  // 9 units away, seen from a spot 1 unit off the recorded one, under a new name.
  Position near = dest;
  near.frame.origin.x += 9.0F;
  Position beside = from;
  beside.frame.origin.y += 1.0F;
  store.learn_use(sighting("Gate (renamed)", 5, beside), near, 20);
  ASSERT_EQ(store.portals.size(), 1U);
  EXPECT_EQ(store.portals[0].to, dest);
  EXPECT_EQ(store.portals[0].failures, 0U);
  EXPECT_EQ(store.portals[0].uses, 2U);
  EXPECT_EQ(store.portals[0].verified, 20U);
  EXPECT_EQ(store.portals[0].name, "Gate (renamed)");
  EXPECT_EQ(store.portals[0].from, from);

  // 12 units away: the portal now leads elsewhere.
  Position far = dest;
  far.frame.origin.y -= 12.0F;
  store.learn_use(sighting("Gate", 5, from), far, 30);
  EXPECT_EQ(store.portals[0].to, far);
  EXPECT_EQ(store.portals[0].failures, 1U);
  EXPECT_EQ(store.portals[0].uses, 3U);

  // Another landblock across the edge: global coordinates make it one portal.
  const Position across = at(0x11100001, 50.0F - 192.0F + 1.0F, 50, 0);
  store.learn_use(sighting("Gate", std::nullopt, across), far, 40);
  EXPECT_EQ(store.portals.size(), 1U);
  EXPECT_EQ(store.portals[0].uses, 4U);

  // A different weenie class at the same spot is another portal.
  store.learn_use(sighting("Other", 6, from), dest, 50);
  EXPECT_EQ(store.portals.size(), 2U);
}

TEST(PortalStore, RefusalAtAHintRetiresItAndLearnsTheRefusal) {
  PortalStore store;
  PortalEdge hint;
  hint.name = "Hinted";
  hint.wcid = 9;
  hint.from = at(0x30300001, 10, 10, 0);
  hint.to = at(0x40400001, 10, 10, 0);
  hint.source = EdgeSource::Hint;
  store.portals.push_back(hint);

  store.learn_refusal(sighting("Hinted", 9, hint.from), "You are too young.", 77);
  ASSERT_EQ(store.portals.size(), 2U);
  EXPECT_EQ(store.portals[0].retired, "You are too young.");
  EXPECT_EQ(store.portals[0].failures, 1U);
  EXPECT_EQ(store.portals[0].verified, 77U);
  const auto& learned = store.portals[1];
  EXPECT_EQ(learned.source, EdgeSource::Learned);
  EXPECT_EQ(learned.retired, "You are too young.");
  EXPECT_EQ(learned.uses, 0U);
  EXPECT_EQ(learned.failures, 1U);
  EXPECT_FALSE(learned.to.has_value());

  // A second refusal finds the learned edge and appends nothing.
  store.learn_refusal(sighting("Hinted", 9, hint.from), "Still too young.", 78);
  ASSERT_EQ(store.portals.size(), 2U);
  EXPECT_EQ(store.portals[1].failures, 2U);
  EXPECT_EQ(store.portals[0].failures, 2U);

  // A later use clears the retirement on both and gives the learned edge its destination.
  store.learn_use(sighting("Hinted", 9, hint.from), *hint.to, 90);
  EXPECT_FALSE(store.portals[0].retired.has_value());
  EXPECT_FALSE(store.portals[1].retired.has_value());
  EXPECT_EQ(store.portals[1].to, hint.to);
  EXPECT_EQ(store.portals[1].failures, 2U);
  EXPECT_EQ(store.portals[1].uses, 1U);
}

TEST(PortalStore, RecallsAreKeptPerCharacter) {
  PortalStore store;
  const Position home = at(0x1, 1, 1, 1);
  const Position elsewhere = at(0x2, 2, 2, 2);
  store.learn_recall("Ana", Recall::lifestone(), home, 5);
  store.learn_recall("Bo", Recall::lifestone(), elsewhere, 6);
  store.learn_recall("Ana", Recall::of_spell(1), elsewhere, 7);
  store.learn_recall("Ana", Recall::lifestone(), elsewhere, 8);
  ASSERT_EQ(store.recalls.size(), 3U);
  EXPECT_EQ(store.recalls[0].uses, 2U);
  EXPECT_EQ(store.recalls[0].verified, 8U);
  EXPECT_EQ(store.recall_destination("Ana", Recall::lifestone()), elsewhere);
  EXPECT_EQ(store.recall_destination("Bo", Recall::lifestone()), elsewhere);
  EXPECT_EQ(store.recall_destination("Ana", Recall::of_spell(1)), elsewhere);
  EXPECT_FALSE(store.recall_destination("Ana", Recall::of_spell(2)).has_value());
  EXPECT_FALSE(store.recall_destination("Bo", Recall::marketplace()).has_value());
}

PortalEdge edge_of(EdgeSource source, std::uint64_t verified, Position from,
                   std::optional<Position> to, std::optional<std::uint32_t> wcid = 1) {
  PortalEdge e;
  e.name = "p";
  e.source = source;
  e.verified = verified;
  e.from = from;
  e.to = to;
  e.wcid = wcid;
  return e;
}

std::vector<std::size_t> routable_indices(const PortalStore& store,
                                          std::optional<std::int32_t> level = std::nullopt) {
  std::vector<std::size_t> out;
  for (const PortalEdge* e : store.routable(level)) {
    out.push_back(static_cast<std::size_t>(e - store.portals.data()));
  }
  return out;
}

TEST(PortalStore, RoutableKeepsOneEdgePerPortalTrustFirst) {
  const Position p = at(0x50500001, 20, 20, 0);
  const Position q = at(0x60600001, 20, 20, 0);
  PortalStore store;
  store.portals = {edge_of(EdgeSource::Published, 100, p, q),
                   edge_of(EdgeSource::Learned, 50, p, q)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{1}));

  // Same trust: the later confirmation; on a full tie the later edge.
  store.portals = {edge_of(EdgeSource::Learned, 60, p, q), edge_of(EdgeSource::Learned, 50, p, q)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{0}));
  store.portals = {edge_of(EdgeSource::Learned, 50, p, q), edge_of(EdgeSource::Learned, 50, p, q)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{1}));

  // An edge without a destination never wins, and a group without one yields nothing.
  store.portals = {edge_of(EdgeSource::Learned, 500, p, std::nullopt),
                   edge_of(EdgeSource::Hint, 1, p, q)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{1}));
  store.portals = {edge_of(EdgeSource::Learned, 500, p, std::nullopt)};
  EXPECT_TRUE(routable_indices(store).empty());

  // A retirement anywhere in the group stops the portal; other portals are untouched.
  store.portals = {edge_of(EdgeSource::Learned, 50, p, q), edge_of(EdgeSource::Hint, 1, p, q),
                   edge_of(EdgeSource::Hint, 1, q, p)};
  store.portals[1].retired = "closed for repairs";
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{2}));

  // An incompatible weenie class is another portal; an absent one joins the group.
  store.portals = {edge_of(EdgeSource::Learned, 50, p, q, 1),
                   edge_of(EdgeSource::Learned, 50, p, q, 2),
                   edge_of(EdgeSource::Hint, 99, p, q, std::nullopt)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{0, 1}));
}

TEST(PortalStore, RoutableAppliesLevelsAndStoppingRequirements) {
  const Position q = at(0x60600001, 20, 20, 0);
  PortalStore store;
  for (int i = 0; i < 5; ++i) {
    store.portals.push_back(
        edge_of(EdgeSource::Learned, 1, at(0x50500001, 10.0F * static_cast<float>(i), 0), q));
  }
  store.portals[0].min_level = 10;
  store.portals[1].max_level = 20;
  store.portals[2].requirements = {Requirement::of(Requirement::Kind::NoPk),
                                   Requirement::of(Requirement::Kind::Temporary)};
  store.portals[3].requirements = {Requirement::quest("x"), Requirement::unrecognised("?")};
  store.portals[4].requirements = {Requirement::of(Requirement::Kind::Closed)};
  EXPECT_EQ(routable_indices(store), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(routable_indices(store, 9), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(routable_indices(store, 10), (std::vector<std::size_t>{0, 1, 3}));
  EXPECT_EQ(routable_indices(store, 21), (std::vector<std::size_t>{0, 3}));
  EXPECT_EQ(routable_indices(store, -5), (std::vector<std::size_t>{1, 3}));
}

TEST(PortalStore, MergeReplacesTheSamePortalOfTheSameSource) {
  const Position p = at(0x50500001, 20, 20, 0);
  const Position q = at(0x60600001, 20, 20, 0);
  PortalStore store;
  store.portals = {edge_of(EdgeSource::Learned, 5, p, q), edge_of(EdgeSource::Published, 5, p, q)};
  auto update = edge_of(EdgeSource::Published, 9, p, p);
  update.name = "updated";
  auto fresh = edge_of(EdgeSource::Published, 9, q, p);
  const std::vector<PortalEdge> incoming{update, fresh};
  store.merge(incoming);
  ASSERT_EQ(store.portals.size(), 3U);
  EXPECT_EQ(store.portals[0], edge_of(EdgeSource::Learned, 5, p, q));
  EXPECT_EQ(store.portals[1], update);
  EXPECT_EQ(store.portals[2], fresh);

  EXPECT_EQ(store.find_mut(EdgeSource::Hint, 1, p), nullptr);
  EXPECT_EQ(store.find_mut(EdgeSource::Published, std::nullopt, p), &store.portals[1]);

  store.recalls.push_back(RecallEdge{"Ana", Recall::lifestone(), p, 1, 1});
  const auto learned_only = store.without(EdgeSource::Hint).without(EdgeSource::Published);
  EXPECT_EQ(learned_only.world, store.world);
  EXPECT_EQ(learned_only.recalls, store.recalls);
  ASSERT_EQ(learned_only.portals.size(), 1U);
  EXPECT_EQ(learned_only.portals[0].source, EdgeSource::Learned);
}

TEST(PortalStore, StoreKeepsEverythingLearntOverSeveralRuns) {
  std::string saved = PortalStore{}.to_text();
  std::vector<Position> sources;
  for (std::uint64_t run = 0; run < 4; ++run) {
    auto store = PortalStore::from_text(saved);
    ASSERT_TRUE(store.has_value()) << store.error().message();
    // The server publishes a list each run; it must not end up in the saved store.
    const std::vector<PortalEdge> published{
        edge_of(EdgeSource::Published, run, at(0x70700001, 5, 5), at(0x1, 0, 0))};
    store->merge(published);
    const Position from = at(0x10100001, 10.0F + 20.0F * static_cast<float>(run), 10);
    sources.push_back(from);
    store->learn_use(sighting("Portal " + std::to_string(run), std::nullopt, from),
                     at(0x20200001, 1, 2, 3), 1000 + run);
    store->learn_recall("Ana", Recall::of_spell(static_cast<std::uint32_t>(run)), at(0x3, 1, 1, 1),
                        2000 + run);
    saved = store->without(EdgeSource::Hint).without(EdgeSource::Published).to_text();
  }
  const auto last = PortalStore::from_text(saved);
  ASSERT_TRUE(last.has_value());
  ASSERT_EQ(last->portals.size(), sources.size());
  ASSERT_EQ(last->recalls.size(), sources.size());
  for (std::size_t i = 0; i < sources.size(); ++i) {
    EXPECT_EQ(last->portals[i].from, sources[i]);
    EXPECT_EQ(last->portals[i].source, EdgeSource::Learned);
    EXPECT_EQ(last->recall_destination("Ana", Recall::of_spell(static_cast<std::uint32_t>(i))),
              at(0x3, 1, 1, 1));
  }
}

TEST(TeleportWatch, ArrivesGivesUpOrWaits) {
  const Position start = at(0x10100001, 0, 0, 0);
  const TeleportWatch watch{start, primitives::LocalTime{100.0}, 10.0};
  using Kind = WatchOutcome::Kind;
  Position moved = start;
  moved.frame.origin.x = 15.5F;
  Position near = start;
  near.frame.origin.x = 14.0F;
  struct Case {
    Position current;
    bool in_world;
    double now;
    Kind expected;
  };
  const std::vector<Case> cases{
      {moved, true, 100.5, Kind::Arrived},  {near, true, 105.0, Kind::Waiting},
      {near, true, 110.5, Kind::GaveUp},    {moved, false, 110.5, Kind::Waiting},
      {moved, false, 139.0, Kind::Waiting}, {moved, false, 140.5, Kind::GaveUp},
      {moved, true, 200.0, Kind::Arrived},
  };
  for (const auto& c : cases) {
    const auto outcome = watch.update(c.current, c.in_world, primitives::LocalTime{c.now});
    EXPECT_EQ(outcome.kind, c.expected) << c.now;
    if (outcome.kind == Kind::Arrived) {
      EXPECT_EQ(outcome.at, c.current);
    }
  }
}

}  // namespace
}  // namespace ostrel::navigation

namespace ostrel::navigation {
namespace {

// The same-portal rule applied to every pair, as the routing rule reads.
std::vector<const PortalEdge*> routable_by_every_pair(const PortalStore& store,
                                                      std::optional<std::int32_t> level) {
  std::vector<const PortalEdge*> out;
  for (const auto& edge : store.portals) {
    bool retired = false;
    const PortalEdge* best = nullptr;
    for (const auto& other : store.portals) {
      if (!same_portal(other.wcid, other.from, edge.wcid, edge.from)) {
        continue;
      }
      retired = retired || other.retired.has_value();
      if (other.to && (best == nullptr || other.source > best->source ||
                       (other.source == best->source && other.verified >= best->verified))) {
        best = &other;
      }
    }
    bool stops = false;
    for (const auto& r : edge.requirements) {
      stops =
          stops || r.kind == Requirement::Kind::Closed || r.kind == Requirement::Kind::Temporary;
    }
    const bool level_fits = !level || ((!edge.min_level || *level >= *edge.min_level) &&
                                       (!edge.max_level || *level <= *edge.max_level));
    if (!retired && best == &edge && level_fits && !stops) {
      out.push_back(&edge);
    }
  }
  return out;
}

TEST(PortalStore, RoutableMatchesComparingEveryPairOnCrowdedStores) {
  std::uint64_t state = 99;
  const auto next = [&] {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<std::uint32_t>(state >> 33);
  };
  for (int round = 0; round < 20; ++round) {
    PortalStore store;
    for (int i = 0; i < 300; ++i) {
      PortalEdge e;
      // Crowded: many edges within a few units of each other, across landblock edges too.
      const std::uint32_t bx = 10U + next() % 2U;
      e.from.cell.value = (bx << 24) | (20U << 16) | 1U;
      e.from.frame.origin = {
          static_cast<float>(next() % 4000U) / 100.0F + (bx == 10U ? 170.0F : 0.0F),
          static_cast<float>(next() % 2000U) / 100.0F, static_cast<float>(next() % 300U) / 100.0F};
      if (next() % 3U != 0) {
        e.wcid = next() % 4U;
      }
      if (next() % 5U != 0) {
        e.to = e.from;
      }
      if (next() % 30U == 0) {
        e.retired = "no";
      }
      if (next() % 10U == 0) {
        e.min_level = static_cast<std::int32_t>(next() % 50U);
      }
      e.source = static_cast<EdgeSource>(next() % 3U);
      e.verified = next() % 4U;
      store.portals.push_back(e);
    }
    for (const std::optional<std::int32_t> level : {std::optional<std::int32_t>{}, {25}}) {
      EXPECT_EQ(store.routable(level), routable_by_every_pair(store, level)) << round;
    }
  }
}

}  // namespace
}  // namespace ostrel::navigation
