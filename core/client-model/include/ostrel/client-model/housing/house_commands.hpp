#pragma once

// The World's handlers of the typed house commands: recall to the house or the allegiance
// mansion, open or close it, show or hide the hooks, boot visitors, keep the guest list and
// the storage permissions, list houses for sale and abandon the house. Each takes the words
// after the command, sends its requests and returns a ChatCommand for the interaction layer
// to carry out; none prints or asks itself.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include <ostrel/client-model/chat/chat_command.hpp>

namespace ostrel::client_model {

class World;
class RequestSink;

// The usage line of every house command (chat type 26); the server's wording has no full
// stop.
inline constexpr std::string_view kHouseUsage =
    "Please see @help House for more information on how to use this command";
inline constexpr std::string_view kHouseListUsage =
    "Please see @help hslist for more information on how to use this command";

inline constexpr std::string_view kHouseAbandonQuestion =
    "Do you really want to abandon your house? Any items in the house (on hooks or in storage) "
    "will stay with the house, and you will lose access to them.";

// @house (id 26) by its subcommand.
ChatCommand do_house(World& world, RequestSink& requests, std::span<const std::string> args);
// @hor, @hr (id 27) and @hom, @hoa (id 41): take no words.
ChatCommand do_house_recall(World& world, RequestSink& requests, std::span<const std::string> args);
ChatCommand do_mansion_recall(World& world, RequestSink& requests,
                              std::span<const std::string> args);
// @hslist (id 28), also "@house available": "cottage", "villa", "mansion" or "apartment".
ChatCommand do_house_available_list(World& world, RequestSink& requests,
                                    std::span<const std::string> args);
// The subcommands boot, guest and storage, given the words after the subcommand.
ChatCommand do_house_boot(World& world, RequestSink& requests, std::span<const std::string> args);
ChatCommand do_house_guests(World& world, RequestSink& requests, std::span<const std::string> args);
ChatCommand do_house_storage(World& world, RequestSink& requests,
                             std::span<const std::string> args);

// The yes of the abandon question: sends AbandonHouse.
void confirm_house_abandon(World& world, RequestSink& requests);

// A typed person's name: the words joined by single spaces, trimmed of space, line feed,
// carriage return, tab and form feed, without the leading "+" of an administrator's name.
std::string house_person_name(std::span<const std::string> words);

}  // namespace ostrel::client_model
