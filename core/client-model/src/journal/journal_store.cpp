#include <ostrel/client-model/journal/journal_store.hpp>

#include <algorithm>
#include <limits>
#include <type_traits>
#include <variant>

#include <fmt/format.h>

#include <ostrel/client-contract/ascii.hpp>
#include <ostrel/client-model/log_targets.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/primitives/record_form.hpp>

namespace ostrel::client_model {

namespace {

constexpr auto kLogTarget = log_targets::kJournal;
constexpr std::uint32_t kMaxPages = std::numeric_limits<std::uint32_t>::max();
constexpr double kAtOnce = -std::numeric_limits<double>::infinity();

JournalPage blank_page() {
  JournalPage page;
  page.page_number = 1;
  return page;
}

bool in_window(double at, double previous, double now) {
  return at > previous && at <= now;
}

void put_quest(std::vector<client_contract::QuestTimerView>& quests,
               client_contract::QuestTimerView quest) {
  for (auto& existing : quests) {
    if (client_contract::equals_ignoring_ascii_case(existing.name, quest.name)) {
      existing = std::move(quest);
      return;
    }
  }
  quests.push_back(std::move(quest));
}

}  // namespace

std::string JournalFileError::message() const {
  switch (kind) {
    case Kind::Read:
      return fmt::format("The journal file could not be read: {}.", reason);
    case Kind::Parse:
      return fmt::format("The journal file is damaged: {}.", reason);
    case Kind::Write:
      break;
  }
  return fmt::format("The journal file could not be written: {}.", reason);
}

void write_form(std::string& out, const JournalFileError& error) {
  static constexpr std::string_view kKinds[] = {"Read", "Parse", "Write"};
  primitives::RecordForm(out, "JournalFileError")
      .field("kind", std::string(kKinds[static_cast<std::size_t>(error.kind)]))
      .field("reason", error.reason)
      .end();
}

void JournalStore::initialize() {
  if (state.pages.empty()) {
    state.pages.push_back(blank_page());
  }
  state.loaded = true;
  state.current_page = 1;
  state.draft = state.pages.front();
  ++state.revision;
}

void JournalStore::set_identity(std::optional<JournalIdentity> next) {
  if (!state.loaded) {
    initialize();
  }
  if (next == identity) {
    return;
  }
  if (!identity && next) {
    ++state.generation;
  } else if (!identity && !next) {
    return;
  } else {
    if (!waiting.empty()) {
      // These arrived for a journal whose file was never read; saving them would replace
      // that file, so they cannot be kept for it.
      primitives::log::warn(kLogTarget,
                            "{} journal pages for a journal that never loaded were dropped",
                            waiting.size());
      waiting.clear();
    }
    apply(client_contract::journal_action::Visibility{false}, std::nullopt,
          primitives::ServerTime{0.0});
    state.pages.clear();
    state.draft = JournalPage{};
    state.quests.clear();
    state.heard.clear();
    ++state.revision;
    ++state.generation;
    state.since = 0.0;
    state.current_page = 0;
    state.loaded = false;
    state.quests_known = false;
    state.quests_refused = false;
    dirty = false;
    save_due.reset();
    last_tick.reset();
    read_only = false;
    initialize();
  }
  identity = std::move(next);
  load_pending = false;
  if (identity && !dirty) {
    io.push_back(client_contract::journal_io::Load{*identity, state.generation, state.revision});
    load_pending = true;
  }
}

void JournalStore::push_waiting() {
  std::vector<JournalPage> pages = std::exchange(waiting, {});
  for (auto& page : pages) {
    push_page(std::move(page), primitives::ServerTime{0.0});
    save();
  }
}

bool JournalStore::complete_load(const JournalIdentity& loaded, std::uint64_t generation,
                                 std::uint64_t revision, JournalLoadResult result) {
  if (!identity || *identity != loaded || generation != state.generation || !load_pending) {
    return false;
  }
  load_pending = false;
  const bool failed = !result.has_value();
  if (failed) {
    // The file is there but could not be read or parsed: keep it as it is.
    read_only = true;
    primitives::log::warn(kLogTarget, "the journal is kept read-only: {}",
                          result.error().message());
  }
  if (revision != state.revision || dirty) {
    // The player's edits win over the late load, and pages that waited for the load are
    // added now rather than lost.
    push_waiting();
    return false;
  }
  state.pages = failed ? std::vector<JournalPage>{} : std::move(*result);
  initialize();
  push_waiting();
  return failed;
}

void JournalStore::mark_changed(primitives::ServerTime time) {
  const double now = time.value;
  dirty = true;
  save_due = now + kJournalSaveDelay;
  capture();
  ++state.revision;
}

void JournalStore::capture() {
  if (state.current_page >= 1 && state.current_page <= state.pages.size()) {
    state.pages[state.current_page - 1] = state.draft;
  }
}

void JournalStore::go_to(std::uint32_t page) {
  if (page >= 1 && page <= state.pages.size()) {
    state.current_page = page;
    state.draft = state.pages[page - 1];
    ++state.revision;
  }
}

void JournalStore::save() {
  if (load_pending) {
    return;
  }
  save_due.reset();
  if (identity && !read_only) {
    io.push_back(client_contract::journal_io::Save{*identity, state.generation, state.pages});
  }
}

void JournalStore::add_page(JournalPage page) {
  if (state.loaded && !load_pending) {
    push_page(std::move(page), primitives::ServerTime{0.0});
    save();
  } else {
    waiting.push_back(std::move(page));
  }
}

void JournalStore::push_page(JournalPage page, primitives::ServerTime time) {
  const double now = time.value;
  capture();
  if (state.pages.size() == 1 && state.pages.front() == blank_page()) {
    state.pages.clear();
  }
  if (state.pages.size() >= kMaxPages) {
    return;
  }
  page.page_number = static_cast<std::uint32_t>(state.pages.size() + 1);
  if (page.made == 0) {
    page.made = wall;
  }
  page.edited = wall;
  state.pages.push_back(page);
  state.current_page = page.page_number;
  state.draft = std::move(page);
  dirty = true;
  save_due = now + kJournalSaveDelay;
  ++state.revision;
}

void JournalStore::apply(const JournalAction& action,
                         std::optional<std::pair<float, float>> location,
                         primitives::ServerTime time) {
  const double now = time.value;
  namespace ja = client_contract::journal_action;
  std::visit(
      [&](const auto& arm) {
        using Arm = std::decay_t<decltype(arm)>;
        if constexpr (std::is_same_v<Arm, ja::Edit>) {
          if (arm.generation != state.generation || arm.page != state.current_page) {
            return;
          }
          JournalPage next = state.draft;
          next.label = arm.draft.label;
          next.title = arm.draft.title;
          next.notes = arm.draft.notes;
          next.days = arm.draft.days;
          next.hours = arm.draft.hours;
          next.minutes = arm.draft.minutes;
          next.page_number = state.current_page;
          if (next == state.draft) {
            return;
          }
          next.edited = wall;
          state.draft = std::move(next);
          mark_changed(time);
        } else if constexpr (std::is_same_v<Arm, ja::SetField>) {
          if (arm.generation != state.generation || arm.page != state.current_page) {
            return;
          }
          std::visit(
              [&](const auto& field) {
                using Field = std::decay_t<decltype(field)>;
                namespace jf = client_contract::journal_field;
                if constexpr (std::is_same_v<Field, jf::Label>) {
                  state.draft.label = field.text;
                } else if constexpr (std::is_same_v<Field, jf::Title>) {
                  state.draft.title = field.text;
                } else if constexpr (std::is_same_v<Field, jf::Notes>) {
                  state.draft.notes = field.text;
                } else if constexpr (std::is_same_v<Field, jf::Days>) {
                  state.draft.days = field.value;
                } else if constexpr (std::is_same_v<Field, jf::Hours>) {
                  state.draft.hours = field.value;
                } else {
                  state.draft.minutes = field.value;
                }
              },
              arm.field);
          state.draft.edited = wall;
          mark_changed(time);
        } else if constexpr (std::is_same_v<Arm, ja::Goto>) {
          capture();
          go_to(arm.page);
        } else if constexpr (std::is_same_v<Arm, ja::Turn>) {
          capture();
          const std::int64_t target =
              static_cast<std::int64_t>(state.current_page) + static_cast<std::int64_t>(arm.pages);
          go_to(static_cast<std::uint32_t>(std::clamp<std::int64_t>(target, 0, kMaxPages)));
        } else if constexpr (std::is_same_v<Arm, ja::NewPage>) {
          capture();
          if (state.pages.size() >= kMaxPages) {
            return;
          }
          JournalPage page;
          page.page_number = static_cast<std::uint32_t>(state.pages.size() + 1);
          page.made = wall;
          page.edited = wall;
          state.pages.push_back(page);
          dirty = true;
          save_due = now + kJournalSaveDelay;
          state.current_page = page.page_number;
          state.draft = std::move(page);
          ++state.revision;
        } else if constexpr (std::is_same_v<Arm, ja::Delete>) {
          if (arm.page < 1 || arm.page > state.pages.size()) {
            return;
          }
          capture();
          if (state.pages.size() == 1) {
            state.pages.front() = blank_page();
          } else {
            state.pages.erase(state.pages.begin() + (arm.page - 1));
            for (std::size_t i = 0; i < state.pages.size(); ++i) {
              state.pages[i].page_number = static_cast<std::uint32_t>(i + 1);
            }
          }
          dirty = true;
          save_due = now + kJournalSaveDelay;
          go_to(std::min<std::uint32_t>(arm.page, static_cast<std::uint32_t>(state.pages.size())));
        } else if constexpr (std::is_same_v<Arm, ja::StampLocation>) {
          state.draft.ns = location ? location->first : 0.0;
          state.draft.ew = location ? location->second : 0.0;
          state.draft.location_set = location.has_value();
          state.draft.edited = wall;
          mark_changed(time);
        } else if constexpr (std::is_same_v<Arm, ja::ToggleTimer>) {
          auto& draft = state.draft;
          draft.timer_running = !draft.timer_running;
          draft.timer_stamp = draft.timer_running
                                  ? now + static_cast<double>(draft.days) * 86400.0 +
                                        static_cast<double>(draft.hours) * 3600.0 +
                                        static_cast<double>(draft.minutes) * 60.0
                                  : 0.0;
          mark_changed(time);
        } else if constexpr (std::is_same_v<Arm, ja::Visibility>) {
          capture();
          if (arm.visible) {
            std::stable_sort(state.pages.begin(), state.pages.end(),
                             [](const JournalPage& a, const JournalPage& b) {
                               return a.page_number < b.page_number;
                             });
          }
          save();
        } else if constexpr (std::is_same_v<Arm, ja::TrackTimer>) {
          std::string name(client_contract::trim_white(arm.title));
          if (name.empty()) {
            name = state.heard.empty() ? std::string("Quest timer") : state.heard.back().title;
          }
          capture();
          std::optional<std::uint32_t> found;
          for (std::size_t i = 0; i < state.pages.size(); ++i) {
            const auto& page = state.pages[i];
            if (page.has_tag("Timer") &&
                client_contract::equals_ignoring_ascii_case(page.name(), name)) {
              found = static_cast<std::uint32_t>(i + 1);
              break;
            }
          }
          if (found) {
            go_to(*found);
          } else {
            JournalPage page;
            page.label = "Timer";
            page.title = name;
            push_page(std::move(page), time);
          }
          const std::uint32_t minutes = arm.seconds / 60 + (arm.seconds % 60 != 0 ? 1 : 0);
          auto& draft = state.draft;
          draft.days = minutes / 1440;
          draft.hours = (minutes / 60) % 24;
          draft.minutes = minutes % 60;
          draft.timer_running = true;
          draft.timer_stamp = now + static_cast<double>(arm.seconds);
          draft.edited = wall;
          mark_changed(time);
        } else {
          JournalPage page;
          page.title = std::string(client_contract::trim_white(arm.title));
          page.ns = arm.ns;
          page.ew = arm.ew;
          page.location_set = true;
          push_page(std::move(page), time);
        }
      },
      action);
}

std::vector<std::string> JournalStore::tick(std::uint64_t wall_seconds,
                                            primitives::ServerTime time) {
  const double now = time.value;
  wall = wall_seconds;
  if (save_due && now >= *save_due) {
    save();
  }
  const std::optional<double> previous = std::exchange(last_tick, now);
  std::vector<std::string> lines;
  if (!previous) {
    state.since = now;
    return lines;
  }
  if (!state.loaded || !(now > *previous)) {
    return lines;
  }
  for (const auto& page : state.pages) {
    if (page.timer_running && in_window(page.timer_stamp, *previous, now)) {
      lines.push_back(client_contract::timer_ready_line(page.name()));
    }
  }
  for (const auto& quest : state.quests) {
    if (quest.ready_at && in_window(*quest.ready_at, *previous, now)) {
      lines.push_back(client_contract::quest_ready_line(quest.title));
    }
  }
  return lines;
}

void JournalStore::hear(std::string_view text, std::optional<std::string_view> speaker,
                        primitives::ServerTime time) {
  const double now = time.value;
  auto seconds = client_contract::heard_quest_seconds(text);
  if (!seconds) {
    return;
  }
  std::string title = "Quest timer";
  if (speaker) {
    auto trimmed = client_contract::trim_white(*speaker);
    if (!trimmed.empty()) {
      title = fmt::format("Quest from {}", trimmed);
    }
  }
  std::erase_if(state.heard,
                [&](const client_contract::HeardTimer& heard) { return heard.title == title; });
  state.heard.push_back(
      client_contract::HeardTimer{title, now + static_cast<double>(*seconds), *seconds});
  if (state.heard.size() > kHeardTimerLimit) {
    state.heard.erase(
        state.heard.begin(),
        state.heard.begin() + static_cast<std::ptrdiff_t>(state.heard.size() - kHeardTimerLimit));
  }
  ++state.revision;
}

bool JournalStore::read_my_quests(std::string_view text, primitives::ServerTime time) {
  const double now = time.value;
  auto line = client_contract::my_quests_line(text);
  if (!line) {
    return false;
  }
  namespace mq = client_contract::my_quests;
  if (std::holds_alternative<mq::Empty>(*line)) {
    state.quests.clear();
    state.quests_known = true;
    state.quests_read = wall;
  } else if (std::holds_alternative<mq::Disabled>(*line)) {
    state.quests_refused = true;
  } else {
    const auto& quest = std::get<mq::Quest>(*line);
    if (!my_quests_at || now - *my_quests_at > kQuestListGap) {
      state.quests.clear();
    }
    state.quests_known = true;
    state.quests_refused = false;
    state.quests_read = wall;
    client_contract::QuestTimerView view;
    view.name = quest.name;
    view.title = client_contract::quest_title(quest.name, quest.description);
    view.solves = quest.solves;
    view.max_solves = quest.max_solves;
    view.min_delta = quest.min_delta;
    if (quest.max_solves < 0 || static_cast<std::int64_t>(quest.solves) < quest.max_solves) {
      const double wait = static_cast<double>(quest.completed) +
                          static_cast<double>(quest.min_delta) - static_cast<double>(wall);
      view.ready_at = wait > 0.0 ? now + wait : kAtOnce;
    }
    put_quest(state.quests, std::move(view));
  }
  my_quests_at = now;
  ++state.revision;
  return true;
}

void JournalStore::set_quest_timers(const protocol::QuestTimers& message,
                                    primitives::ServerTime time) {
  const double now = time.value;
  state.quests_known = true;
  state.quests_read.reset();
  if (message.replace) {
    state.quests.clear();
  }
  std::erase_if(state.quests, [&](const client_contract::QuestTimerView& quest) {
    return std::any_of(message.removed.begin(), message.removed.end(), [&](const auto& name) {
      return client_contract::equals_ignoring_ascii_case(quest.name, name);
    });
  });
  for (const auto& timer : message.timers) {
    client_contract::QuestTimerView view;
    view.name = timer.name;
    view.title = client_contract::quest_title(timer.name, timer.title);
    view.solves = timer.solves;
    view.max_solves = static_cast<std::int32_t>(timer.max_solves);
    view.min_delta = timer.min_delta;
    if (timer.ready_now()) {
      view.ready_at = kAtOnce;
    } else if (timer.has_ready_time()) {
      view.ready_at =
          now + (static_cast<double>(timer.ready_at) - static_cast<double>(message.server_time));
    }
    put_quest(state.quests, std::move(view));
  }
  ++state.revision;
}

}  // namespace ostrel::client_model
