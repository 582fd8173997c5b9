#pragma once

// The appraisal cache: the latest appraisal per object for the session, the one examine
// request outstanding, a delivery number per answer so readers can tell a new answer from an
// old one, where each appraisal came from and whether the object changed since. It also
// offers kept appraisals back when objects appraised in earlier sessions come into view.

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>

#include <ostrel/client-model/character/kept_appraisals.hpp>
#include <ostrel/primitives/ids.hpp>
#include <ostrel/protocol/appraisal.hpp>

namespace ostrel::client_model {

struct Origin {
  bool remembered = false;     // the appraisal came from the kept store
  std::uint64_t assessed = 0;  // wall seconds when the server gave it
  bool changed = false;        // the object changed after it
  bool ask_again = false;      // a remembered appraisal should be refreshed

  bool operator==(const Origin&) const = default;
};

// A kept appraisal older than this is refreshed from the server.
inline constexpr std::uint64_t kKeptAppraisalFreshSeconds = 604799;
inline constexpr std::uint32_t kRemainingLifespanProperty = 268;

struct AppraisalCache {
  std::map<ObjectId, protocol::AppraisalProfile> profiles;
  std::map<ObjectId, std::uint64_t> deliveries;
  std::uint64_t delivered = 0;
  std::optional<ObjectId> examining;
  std::uint64_t examine_serial = 0;
  std::optional<double> last_poll;
  std::optional<ObjectId> awaiting_answer;
  std::map<ObjectId, Origin> origins;
  std::set<ObjectId> offered;
  std::map<ObjectId, Stamp> stamps;
  AppraisalStore kept;

  const protocol::AppraisalProfile* get(ObjectId id) const;
  void set(ObjectId id, const protocol::AppraisalProfile& profile);
  void clear(ObjectId id);
  std::optional<Origin> origin(ObjectId id) const;
  std::optional<std::uint64_t> delivery(ObjectId id) const;
  void changed(ObjectId id);
  // True when a kept appraisal was put into the cache; an object is offered at most once in
  // the life of the cache, and a kept entry whose stamp no longer matches is dropped.
  bool offer_kept(ObjectId id, const Stamp& stamp);
};

// Inquiries over one profile's property lists: the first pair with the id, in list order.
namespace inq {
std::optional<std::int32_t> int32(const protocol::AppraisalProfile& profile, std::uint32_t id);
std::optional<std::int64_t> int64(const protocol::AppraisalProfile& profile, std::uint32_t id);
std::optional<double> float64(const protocol::AppraisalProfile& profile, std::uint32_t id);
std::optional<std::string> string(const protocol::AppraisalProfile& profile, std::uint32_t id);
std::optional<bool> boolean(const protocol::AppraisalProfile& profile, std::uint32_t id);
std::optional<primitives::DataId> data_id(const protocol::AppraisalProfile& profile,
                                          std::uint32_t id);
}  // namespace inq

// Whether attribute 1 to 6 is enchanted upwards (true) or downwards (false); nothing when
// the profile does not say it is enchanted at all.
std::optional<bool> creature_attribute_enchanted(const protocol::AppraisalProfile& profile,
                                                 std::uint32_t attribute);

void write_form(std::string& out, const Origin& origin);

}  // namespace ostrel::client_model
