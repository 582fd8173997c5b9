#include <ostrel/client-model/chat/chat_compose.hpp>

#include <gtest/gtest.h>

namespace ostrel::client_model::composition {
namespace {

TEST(ChatCompose, SpeakerLinksOnlyPlayerCharacters) {
  EXPECT_EQ(speaker(ObjectId{0x50000000}, "Orc"), "Orc");
  EXPECT_EQ(speaker(ObjectId{0x50000001}, "Ann"), "<Tell:IIDString:1342177281:Ann>Ann<\\Tell>");
  EXPECT_EQ(speaker(ObjectId{0x6FFFFFFF}, "Bo"), "<Tell:IIDString:1879048191:Bo>Bo<\\Tell>");
  EXPECT_EQ(speaker(ObjectId{0x70000000}, "Npc"), "Npc");
}

TEST(ChatCompose, SpeechLines) {
  EXPECT_EQ(hear_speech_line(ObjectId{0x50000001}, ObjectId{0x50000001}, "Other", "hi"),
            "You say, \"hi\"");
  EXPECT_EQ(hear_speech_line(ObjectId{5}, std::nullopt, "Guard", "halt\n"),
            "Guard says, \"halt\n\"");
  EXPECT_EQ(hear_ranged_speech_line(ObjectId{5}, "Town Crier", "news"),
            "Town Crier says, \"news\"");
  EXPECT_EQ(hear_direct_speech_line(ObjectId{7}, ObjectId{7}, std::nullopt, "x", "hmm"),
            "You think, \"hmm\"");
  EXPECT_EQ(hear_direct_speech_line(ObjectId{0x50000002}, ObjectId{9}, ObjectId{9}, "Ann", "psst"),
            "<Tell:IIDString:1342177282:Ann>Ann<\\Tell> tells you, \"psst\"");
  EXPECT_EQ(hear_direct_speech_line(ObjectId{2}, ObjectId{9}, ObjectId{8}, "Ann", "psst"),
            std::nullopt);
}

TEST(ChatCompose, EmotesGarbleAndMarkers) {
  EXPECT_EQ(hear_emote_line("Ann", "'s hat is red"), "Ann's hat is red");
  EXPECT_EQ(hear_emote_line("Ann", "waves"), "Ann waves");
  EXPECT_EQ(hear_emote_line("\nAnn", ""), "Ann ");
  EXPECT_EQ(garbled_line("Ann", "zzz\n"), "Ann zzz");
  EXPECT_EQ(soul_emote_sender_name("Ann"), "Ann^");
  EXPECT_EQ(language_marker("a^b^^"), (std::pair<std::uint8_t, std::string>{1, "a^b"}));
  EXPECT_EQ(language_marker("x&y&"), (std::pair<std::uint8_t, std::string>{2, "x&y"}));
  EXPECT_EQ(language_marker("^&&"), (std::pair<std::uint8_t, std::string>{1, "^&&"}));
  EXPECT_EQ(language_marker("plain"), (std::pair<std::uint8_t, std::string>{0, "plain"}));
}

TEST(ChatCompose, FellowshipLines) {
  EXPECT_EQ(fellow_added_line("Ann"), "Ann is now a member of your Fellowship.\n");
  EXPECT_EQ(fellow_quit_line(true, true, "Band", "Ann"),
            "You are no longer a member of the Band Fellowship.\n");
  EXPECT_EQ(fellow_quit_line(false, true, "Band", "Ann"), "Ann has left your Fellowship.\n");
  EXPECT_EQ(fellow_quit_line(false, false, "Band", "Ann"), std::nullopt);
  EXPECT_EQ(fellow_dismissed_line(true, true, true, "Lead", "Ann"),
            "Lead has dismissed you from the Fellowship.\n");
  EXPECT_EQ(fellow_dismissed_line(false, true, true, "Lead", "Ann"),
            "You dismiss Ann from your Fellowship.\n");
  EXPECT_EQ(fellow_dismissed_line(false, true, false, "Lead", "Ann"),
            "Ann has been dismissed from the Fellowship.\n");
  EXPECT_EQ(fellow_dismissed_line(false, false, true, "Lead", "Ann"), std::nullopt);
  EXPECT_EQ(fellowship_disbanded_line(true, "Lead"), "You have disbanded your Fellowship.\n");
  EXPECT_EQ(fellowship_disbanded_line(false, "Lead"), "Lead has disbanded your Fellowship.\n");
  EXPECT_EQ(fellowship_update_line(false, true, "Band", true, "Lead"), std::nullopt);
  EXPECT_EQ(fellowship_update_line(true, true, "Band", true, "Lead"),
            "You have created the Fellowship of Band.\n");
  EXPECT_EQ(fellowship_update_line(true, false, "Band", true, "Lead"),
            "You have been recruited into the Band fellowship, an open fellowship led by Lead.\n");
  // A name holding the marker itself is not filled in again.
  EXPECT_EQ(fellowship_update_line(true, false, "%hs", false, "Lead"),
            "You have been recruited into the %hs fellowship, a closed fellowship led by Lead.\n");
}

TEST(ChatCompose, ChannelBroadcastTable) {
  struct Case {
    std::uint32_t bits;
    std::string sender;
    std::uint32_t type;
    std::string line;
  };
  const std::string link = "<Tell:IIDString:0:Ann>Ann<\\Tell>";
  const Case cases[] = {
      {0x800, "", 19, "[Fellowship] You say, \"hi\"\n"},
      {0x1000, "", 11, "You say to your Vassals, \"hi\"\n"},
      {0x4000, "", 11, "You say to your Monarch, \"hi\"\n"},
      {0x1000000, "", 10, "[Co-Vassals] You say, \"hi\"\n"},
      {0x2000000, "", 10, "[Allegiance Broadcast] You say, \"hi\"\n"},
      {0x4000000, "", 19, "hi\n"},
      {0x400, "", 15, "You say on the Help channel, \"hi\"\n"},
      {0x1, "", 14, "You say on the Abuse channel, \"hi\"\n"},
      {0x3, "", 9, "You say on the <unknown> channel, \"hi\"\n"},
      {0x800, "Ann", 19, "[Fellowship] " + link + " says, \"hi\"\n"},
      {0x1000, "Ann", 10, "Your patron " + link + " says to you, \"hi\"\n"},
      {0x2000, "Ann", 10, "Your vassal " + link + " says to you, \"hi\"\n"},
      {0x4000, "Ann", 10, "Your follower " + link + " says to you, \"hi\"\n"},
      {0x1000000, "Ann", 10, "[Co-Vassals] " + link + " says, \"hi\"\n"},
      {0x2000000, "Ann", 10, "[Allegiance Broadcast] " + link + " says, \"hi\"\n"},
      {0x4000000, "Ann", 8, link + " says on the FellowBroadcast channel, \"hi\n"},
      {0x8000000, "Ann", 8, link + " says on the Celestial Hand channel, \"hi\"\n"},
      {0x3, "Ann", 8, link + " says on the <unknown> channel, \"hi\"\n"},
  };
  for (const auto& c : cases) {
    auto [type, line] = channel_broadcast_line(c.bits, c.sender, "hi");
    EXPECT_EQ(type, c.type) << c.bits << " " << c.sender;
    EXPECT_EQ(line, c.line) << c.bits << " " << c.sender;
  }
}

TEST(ChatCompose, NetworkChannels) {
  EXPECT_EQ(channel_of("Trade@channel"), "Trade");
  EXPECT_EQ(channel_of("x@CHANNEL"), "x");
  EXPECT_EQ(channel_of("@channel"), std::nullopt);
  EXPECT_EQ(channel_of("a@b@channel"), std::nullopt);
  EXPECT_EQ(channel_of("Trade"), std::nullopt);
  EXPECT_EQ(network_channel(0x60000001, "Trade@channel"), "Trade");
  EXPECT_EQ(network_channel(0x60000000, "Trade@channel"), std::nullopt);
  EXPECT_EQ(network_channel(0x70000000, "Trade@channel"), std::nullopt);
  EXPECT_EQ(network_channel_line("Trade", "ann@realm: selling"),
            "[Trade] <Tell:IIDString:0:ann@realm>ann@realm<\\Tell> says, \"selling\"");
  EXPECT_EQ(network_channel_line("Trade", "Server: restart"), "[Trade] Server: restart");
  EXPECT_EQ(network_channel_line("Trade", ": x@y"), "[Trade] : x@y");
}

TEST(ChatCompose, NetworkChannelEcho) {
  EXPECT_EQ(network_channel_echo("You tell Trade@channel, \"wts sword\"\r\n"),
            "[Trade] You say, \"wts sword\"");
  EXPECT_EQ(network_channel_echo("You tell Trade@channel, \"\""), "[Trade] You say, \"\"");
  EXPECT_EQ(network_channel_echo("you tell Trade@channel, \"x\""), std::nullopt);
  EXPECT_EQ(network_channel_echo("You tell Trade@channel, \""), std::nullopt);
  EXPECT_EQ(network_channel_echo("You tell Trade@channel, \"\n"), std::nullopt);
  EXPECT_EQ(network_channel_echo("You tell Trade@channel, \"x"), std::nullopt);
  EXPECT_EQ(network_channel_echo("You tell Ann, \"x\""), std::nullopt);
}

}  // namespace
}  // namespace ostrel::client_model::composition
