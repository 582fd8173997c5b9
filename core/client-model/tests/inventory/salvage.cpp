#include <gtest/gtest.h>

#include <ostrel/client-model/inventory/salvage.hpp>

#include "commerce/commerce_builder.hpp"

namespace ostrel::client_model {
namespace {

using client_contract::FeedbackSeverity;
namespace action = client_contract::salvage_action;

constexpr std::uint32_t kTool = 0x1500;

salvage_effect::Line salvage_line(std::string text, FeedbackSeverity severity) {
  return salvage_effect::Line{
      std::move(text),
      client_contract::Feedback{client_contract::feedback_kind::Local{}, severity}};
}

class Salvage : public ::testing::Test {
 protected:
  void SetUp() override {
    w.player();
    w.add_in(kTool, "Ust");
    salvage_notice(w.world.salvage, w.world.objects, 0, oid(kTool), MixedMaterials::Off);
  }
  Weenie& made_of(std::uint32_t id, const char* name, std::uint32_t material,
                  std::uint32_t container = kPlayer) {
    w.add(id, name).pwd.material_type = material;
    return w.put(container, id);
  }
  std::vector<SalvageEffect> act(const client_contract::SalvageAction& a,
                                 MixedMaterials mixed = MixedMaterials::Off) {
    return salvage_action(w.world.salvage, w.world.objects, a, mixed);
  }
  const client_contract::SalvageListView& list() { return w.world.salvage.state; }
  CommerceWorld w;
};

TEST_F(Salvage, UsingTheToolOpensAnEmptyPanel) {
  EXPECT_EQ(salvage_list_view(w.world.salvage),
            (client_contract::SalvageListView{oid(kTool), {}, 0, true}));
}

TEST_F(Salvage, APackOffersWhatItHoldsOfOneMaterialWhenMixingIsOff) {
  w.pack(0x1100, "Sack", 10);
  w.put(kPlayer, 0x1100);
  made_of(0x1101, "Bag of Iron", 12, 0x1100);
  made_of(0x1102, "Gold Ring", 20, 0x1100);
  EXPECT_EQ(act(action::Add{oid(0x1100)}),
            std::vector<SalvageEffect>({salvage_line("Sack", FeedbackSeverity::Information)}));
  EXPECT_EQ(list().items, std::vector<ObjectId>({oid(0x1101)}));
  EXPECT_EQ(list().material, 12U);
  act(action::Add{oid(0x1102)}, MixedMaterials::On);
  EXPECT_EQ(list().items, std::vector<ObjectId>({oid(0x1101), oid(0x1102)}));
}

TEST_F(Salvage, AnItemIsListedOnceAndOnlyWhenTheGameSalvagesIt) {
  made_of(0x1101, "Sword", 12);
  act(action::Add{oid(0x1101)});
  act(action::Add{oid(0x1101)});
  EXPECT_EQ(list().items, std::vector<ObjectId>({oid(0x1101)}));
  made_of(0x1102, "Worn Sword", 12).pwd.structure = 100;
  act(action::Add{oid(0x1102)});
  EXPECT_EQ(list().items.size(), 1U);

  protocol::PublicWeenieDesc desc;
  for (std::uint32_t m : {0U, 3U, 9U, 56U, 65U, 72U, 78U, 200U}) {
    desc.material_type = m;
    EXPECT_FALSE(is_item_suitable(desc, MixedMaterials::On, 0)) << m;
  }
  for (std::uint32_t m : {1U, 2U, 4U, 8U, 10U, 55U, 57U, 64U, 66U, 71U, 73U, 77U}) {
    desc.material_type = m;
    EXPECT_TRUE(is_item_suitable(desc, MixedMaterials::On, 0)) << m;
  }
  desc.material_type = 12;
  desc.structure = 99;
  EXPECT_TRUE(is_item_suitable(desc, MixedMaterials::Off, 12));
  EXPECT_FALSE(is_item_suitable(desc, MixedMaterials::Off, 13));
  EXPECT_TRUE(is_item_suitable(desc, MixedMaterials::On, 13));
  desc.bitfield = 0x1000000;
  EXPECT_FALSE(is_item_suitable(desc, MixedMaterials::On, 0));
}

TEST_F(Salvage, OnlyTheOwnersItemsCanBeAdded) {
  w.add(0x2001, "Chest Plate").pwd.material_type = 12;
  EXPECT_EQ(act(action::Add{oid(0x2001)}),
            std::vector<SalvageEffect>({salvage_line("You can only salvage items that you own!",
                                                     FeedbackSeverity::Warning)}));
  EXPECT_TRUE(act(action::Add{oid(0x9999)}).empty());
  EXPECT_TRUE(list().items.empty());
}

TEST_F(Salvage, RemovingClearingClosingAndSubmitting) {
  made_of(0x1101, "Sword", 12);
  made_of(0x1102, "Axe", 12);
  act(action::Add{oid(0x1101)});
  act(action::Remove{oid(0x1101)});
  EXPECT_EQ(list().material, 0U);
  act(action::Add{oid(0x1101)});
  act(action::Add{oid(0x1102)});
  EXPECT_EQ(
      act(action::Submit{}),
      std::vector<SalvageEffect>({salvage_effect::Order{{oid(0x1101), oid(0x1102)}, oid(kTool)}}));
  EXPECT_TRUE(list().items.empty());
  EXPECT_TRUE(list().visible);
  EXPECT_TRUE(act(action::Submit{}).empty());

  act(action::Add{oid(0x1101)});
  salvage_notice(w.world.salvage, w.world.objects, 2, oid(kTool), MixedMaterials::Off);
  EXPECT_EQ(salvage_list_view(w.world.salvage), client_contract::SalvageListView{});
  act(action::Add{oid(0x1101)});
  EXPECT_TRUE(act(action::Submit{}).empty());
  EXPECT_EQ(list().items, std::vector<ObjectId>({oid(0x1101)}));
  act(action::Close{});
  EXPECT_EQ(salvage_list_view(w.world.salvage), client_contract::SalvageListView{});
}

TEST_F(Salvage, TheOrderIsSentOnlyWithAToolAndItems) {
  EXPECT_FALSE(create_tinkering_tool(w.out, ObjectId{}, {oid(0x1101)}));
  EXPECT_FALSE(create_tinkering_tool(w.out, oid(kTool), {}));
  EXPECT_TRUE(create_tinkering_tool(w.out, oid(kTool), {oid(0x1101)}));
  const std::vector<Request> sent = w.requests_sent();
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(*sent[0].get<protocol::InventoryCreateTinkeringTool>(),
            (protocol::InventoryCreateTinkeringTool{oid(kTool), {oid(0x1101)}}));
}

class SalvageResults : public ::testing::Test {
 protected:
  SalvageNames names{[](std::uint32_t skill) -> std::optional<std::string> {
                       return skill == 21 ? std::optional<std::string>("Salvaging") : std::nullopt;
                     },
                     [](std::uint32_t material) -> std::optional<std::string> {
                       return material == 12 ? "Iron" : material == 20 ? "Gold" : "Silk";
                     },
                     [](ObjectId id) -> std::optional<std::string> {
                       if (id.value == 1)
                         return "Sword";
                       if (id.value == 2)
                         return "Shield";
                       return std::nullopt;
                     }};
  SalvageShown show(const protocol::SalvageResultMessage& message) {
    return recv_salvage_operations_result(scroll, chat, message, names);
  }
  std::vector<std::string> bodies() const {
    std::vector<std::string> out;
    for (const FinalString& line : scroll.pending) {
      out.push_back(line.body);
    }
    return out;
  }
  Scroll scroll;
  ChatState chat;
};

TEST_F(SalvageResults, WhatWasObtainedInOneLine) {
  protocol::SalvageResultMessage message;
  message.skill_used = 21;
  message.results = {{12, 5.5, 3}, {20, 2.0, 1}};
  EXPECT_EQ(show(message), (SalvageShown{true, 1}));
  EXPECT_EQ(materials_salvaged_string(message.results, names),
            "3 Iron (ws 5.50) and 1 Gold (ws 2.00)");
  ASSERT_EQ(scroll.pending.size(), 1U);
  EXPECT_EQ(scroll.pending[0].chat_type, 0U);
  EXPECT_EQ(scroll.pending[0].body.rfind("You obtain 3 Iron (ws 5.50) and 1 Gold (ws 2.00) using "
                                         "your knowledge of Salvaging.",
                                         0),
            0U);
  message.results.push_back({30, 10.0, 2});
  EXPECT_EQ(materials_salvaged_string(message.results, names),
            "3 Iron (ws 5.50), 1 Gold (ws 2.00) and 2 Silk (ws 10.00)");
}

TEST_F(SalvageResults, TheAugmentationBonusAndTheUnsuitableItems) {
  protocol::SalvageResultMessage message;
  message.skill_used = 99;
  message.results = {{12, 4.0, 2}};
  message.aug_bonus = 25;
  message.not_salvagable = {oid(1), oid(7), oid(2)};
  EXPECT_EQ(show(message), (SalvageShown{true, 2}));
  const std::vector<std::string> lines = bodies();
  ASSERT_EQ(lines.size(), 2U);
  EXPECT_NE(lines[0].find("using your knowledge of . Your augmentation has given you a return "
                          "bonus of 25%!"),
            std::string::npos);
  EXPECT_EQ(non_suitables_string(message.not_salvagable, names),
            " The following were not suitable for salvaging: Sword, Shield.\n");
  EXPECT_EQ(non_suitables_string({oid(7)}, names), "");
}

TEST_F(SalvageResults, NothingObtainedAndNothingUnsuitableIsAFailure) {
  EXPECT_EQ(show(protocol::SalvageResultMessage{}), (SalvageShown{true, 1}));
  ASSERT_EQ(scroll.pending.size(), 1U);
  EXPECT_EQ(scroll.pending[0].body.rfind("Salvaging Failed!", 0), 0U);
  protocol::SalvageResultMessage unknown;
  unknown.not_salvagable = {oid(7)};
  EXPECT_EQ(show(unknown), (SalvageShown{false, 0}));
}

TEST_F(SalvageResults, ASquelchedSalvagingTypeShowsNothing) {
  chat.squelch.global.types.insert(25);
  protocol::SalvageResultMessage message;
  message.results = {{12, 5.5, 3}};
  EXPECT_EQ(show(message), SalvageShown{});
  EXPECT_TRUE(scroll.pending.empty());
}

}  // namespace
}  // namespace ostrel::client_model
