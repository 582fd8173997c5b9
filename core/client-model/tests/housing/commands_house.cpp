#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include <ostrel/client-model/housing/house_commands.hpp>
#include <ostrel/protocol/house_messages.hpp>

#include "commands/command_builder.hpp"

namespace ostrel::client_model {
namespace {

using Handler = CommandHandler<ChatCommand>;
using Case = CommandCase<ChatCommand>;

const ChatCommand kUsage = ChatCommand::say(std::string(kHouseUsage), 26);
const ChatCommand kSent = ChatCommand::sent_one_request();

Case sends(Words args, Request request) {
  return Case{std::move(args), std::move(request), kSent};
}
Case says(Words args, ChatCommand expected) {
  return Case{std::move(args), std::nullopt, std::move(expected)};
}

void check(Handler handler, const std::vector<Case>& cases) {
  check_commands(handler, cases);
}

TEST(CommandsHouse, HouseSubcommands) {
  check(do_house,
        {
            says({}, kUsage),
            says({"castle"}, kUsage),
            sends({"recall"}, protocol::HouseTeleToHouse{}),
            sends({"RE"}, protocol::HouseTeleToHouse{}),
            says({"recall", "now"}, kUsage),
            sends({"mansion_recall"}, protocol::HouseTeleToMansion{}),
            sends({"alleg_recall"}, protocol::HouseTeleToMansion{}),
            sends({"Ma"}, protocol::HouseTeleToMansion{}),
            says({"ma", "now"}, kUsage),
            sends({"open"}, protocol::HouseSetOpenHouseStatus{1}),
            sends({"open", "wide"}, protocol::HouseSetOpenHouseStatus{1}),
            sends({"CLOSE"}, protocol::HouseSetOpenHouseStatus{0}),
            sends({"hooks", "on"}, protocol::HouseSetHooksVisibility{1}),
            sends({"hooks", "OFF"}, protocol::HouseSetHooksVisibility{0}),
            says({"hooks"}, kUsage),
            says({"hooks", "maybe"}, kUsage),
            sends({"boot", "+Bob"}, protocol::HouseBootSpecificHouseGuest{"Bob"}),
            sends({"boot", "-ALL"}, protocol::HouseBootEveryone{}),
            says({"boot"}, kUsage),
            // remove is boot, not the guest list.
            sends({"remove", "Bob"}, protocol::HouseBootSpecificHouseGuest{"Bob"}),
            sends({"boot_all"}, protocol::HouseBootEveryone{}),
            sends({"remove_all", "now"}, protocol::HouseBootEveryone{}),
            sends({"guest", "add", "Ann", "Lee"}, protocol::HouseAddPermanentGuest{"Ann Lee"}),
            sends({"storage", "add", "-all"}, protocol::HouseAddAllStoragePermission{}),
            sends({"available", "cottage"}, protocol::HouseListAvailableHouses{1}),
        });
}

TEST(CommandsHouse, AbandonAsksFirstAndSendsOnlyOnYes) {
  World world;
  RecordingRequests requests;
  const ChatCommand asked = do_house(world, requests, Words{"abandon"});
  EXPECT_TRUE(requests.empty());
  EXPECT_EQ(asked.requests, 0u);
  EXPECT_TRUE(asked.valid);
  EXPECT_TRUE(asked.said.empty());
  EXPECT_EQ(asked.confirm_house_abandon,
            "Do you really want to abandon your house? Any items in the house (on hooks or in "
            "storage) will stay with the house, and you will lose access to them.");
  confirm_house_abandon(world, requests);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests.requests()[0], Request(protocol::HouseAbandonHouse{}));
}

TEST(CommandsHouse, Boot) {
  check(do_house_boot,
        {
            says({}, kUsage),
            says({" ", "\t"}, kUsage),
            says({"+"}, kUsage),
            sends({"++Bob"}, protocol::HouseBootSpecificHouseGuest{"Bob"}),
            sends({"Bob", "Smith"}, protocol::HouseBootSpecificHouseGuest{"Bob Smith"}),
            sends({"-all"}, protocol::HouseBootEveryone{}),
        });
}

TEST(CommandsHouse, Guests) {
  const ChatCommand no_name = ChatCommand::say("Please specify the guest's name.", 26);
  check(do_house_guests,
        {
            says({}, kUsage),
            says({"invite", "Bob"}, kUsage),
            sends({"add", "+Bob"}, protocol::HouseAddPermanentGuest{"Bob"}),
            // Only boot and storage know "-all": here it is a name.
            sends({"add", "-all"}, protocol::HouseAddPermanentGuest{"-all"}),
            sends({"REMOVE", "Bob"}, protocol::HouseRemovePermanentGuest{"Bob"}),
            says({"add"}, no_name),
            says({"remove", "+"}, no_name),
            sends({"show"}, protocol::HouseRequestFullGuestList{}),
            sends({"list"}, protocol::HouseRequestFullGuestList{}),
            sends({"remove_all"}, protocol::HouseRemoveAllPermanentGuests{}),
            sends({"add_allegiance"}, protocol::HouseModifyAllegianceGuestPermission{1}),
            sends({"remove_allegiance"}, protocol::HouseModifyAllegianceGuestPermission{0}),
        });
}

TEST(CommandsHouse, Storage) {
  const ChatCommand no_name = ChatCommand::say("Please specify an actual name.", 26);
  check(do_house_storage,
        {
            says({}, kUsage),
            says({"give"}, kUsage),
            sends({"add", "Bob"}, protocol::HouseChangeStoragePermission{"Bob", 1}),
            sends({"remove", "+Bob", "Smith"},
                  protocol::HouseChangeStoragePermission{"Bob Smith", 0}),
            sends({"add", "-all"}, protocol::HouseAddAllStoragePermission{}),
            sends({"remove", "-ALL"}, protocol::HouseRemoveAllStoragePermission{}),
            says({"remove"}, no_name),
            sends({"show"}, protocol::HouseRequestFullGuestList{}),
            sends({"list"}, protocol::HouseRequestFullGuestList{}),
            sends({"remove_all"}, protocol::HouseRemoveAllStoragePermission{}),
            sends({"add_allegiance"}, protocol::HouseModifyAllegianceStoragePermission{1}),
            sends({"remove_allegiance"}, protocol::HouseModifyAllegianceStoragePermission{0}),
        });
}

TEST(CommandsHouse, AvailableHouses) {
  const ChatCommand list_usage = ChatCommand::say(std::string(kHouseListUsage), 26);
  check(do_house_available_list,
        {
            sends({"cottage"}, protocol::HouseListAvailableHouses{1}),
            sends({"Villa"}, protocol::HouseListAvailableHouses{2}),
            sends({"MANSION", "please"}, protocol::HouseListAvailableHouses{3}),
            sends({"apartment"}, protocol::HouseListAvailableHouses{4}),
            says({"castle"}, list_usage),
            says({}, list_usage),
        });
  // The same list through @house.
  check(do_house, {says({"available"}, list_usage)});
}

TEST(CommandsHouse, RecallsTakeNoWords) {
  check(do_house_recall, {
                             sends({}, protocol::HouseTeleToHouse{}),
                             says({"now"}, kUsage),
                         });
  check(do_mansion_recall, {
                               sends({}, protocol::HouseTeleToMansion{}),
                               says({"now"}, kUsage),
                           });
}

TEST(CommandsHouse, PersonNames) {
  EXPECT_EQ(house_person_name(Words{" \t+Bob", "Smith\n"}), "Bob Smith");
  EXPECT_EQ(house_person_name(Words{"~Ann"}), "~Ann");
  EXPECT_EQ(house_person_name(Words{}), "");
}

}  // namespace
}  // namespace ostrel::client_model
