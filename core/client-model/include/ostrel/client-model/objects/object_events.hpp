#pragma once

// The hooks of the object lifecycle events: a dispatch receives each notice of a step once
// the step's change to the tables is complete, with the World itself, so that it may act on
// the model again (a plain notice sink cannot).

#include <cstdint>
#include <functional>

#include <ostrel/client-model/objects/notice.hpp>

namespace ostrel::client_model {

class World;

using NoticeDispatch = std::function<void(World&, Notice)>;

// A dispatch that hands every notice to a sink and ignores the World, for a caller that only
// collects the notices.
inline NoticeDispatch dispatch_to(NoticeSink& sink) {
  return [&sink](World&, Notice notice) { sink.emit(std::move(notice)); };
}

// Whether a description arrives for an object already known (a merge) or for a fresh one.
enum class DescMerge : std::uint8_t { Fresh, Merging };

// How long an id known only by reference waits before it is asked for again.
inline constexpr double kPlaceholderRetrySeconds = 20.0;

}  // namespace ostrel::client_model
