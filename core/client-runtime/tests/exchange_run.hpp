#pragma once

// A session begun over a played data folder with an overlay folder of the world's own, on a
// real socket towards 127.0.0.1 whose sent messages are captured, and the log checks the
// session tests share.

#include "app_fixture.hpp"
#include "data_folder.hpp"
#include "temp_folder.hpp"

#include <ostrel/client-runtime/log_targets.hpp>
#include <ostrel/client-runtime/recording_ports.hpp>
#include <ostrel/primitives/log.hpp>
#include <ostrel/protocol/codecs.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel::client_runtime::testing {

// The port the sessions connect to on 127.0.0.1; nothing needs to answer there.
inline constexpr std::uint16_t kWorldPort = 9;

inline std::uint32_t opcode_of(const std::vector<std::uint8_t>& blob) {
  if (blob.size() < 4) {
    return 0;
  }
  return static_cast<std::uint32_t>(blob[0]) | (static_cast<std::uint32_t>(blob[1]) << 8U) |
         (static_cast<std::uint32_t>(blob[2]) << 16U) |
         (static_cast<std::uint32_t>(blob[3]) << 24U);
}

// What follows the opcode.
inline protocol::ByteView body_of(const std::vector<std::uint8_t>& blob) {
  return protocol::ByteView(blob).subspan(std::min<std::size_t>(4, blob.size()));
}

inline std::size_t lines_starting(const primitives::log::Capture& capture, std::string_view start) {
  const auto texts = capture.texts(log_targets::kApp);
  return static_cast<std::size_t>(
      std::count_if(texts.begin(), texts.end(),
                    [&](const std::string& text) { return text.starts_with(start); }));
}

inline bool logged(const primitives::log::Capture& capture, std::string_view text) {
  const auto texts = capture.texts(log_targets::kApp);
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// A session begun over a played data folder with an overlay folder of the world's own.
struct ExchangeRun {
  DataFolder data{dattest::Era::Modern, {}, Played::Yes};
  dattest::TempFolder scratch;
  Seams seams;
  RecordingShell shell{seams.journal};
  std::unique_ptr<App> app;

  explicit ExchangeRun(bool bulk_patch = true) {
    client_config::Config config = test_config();
    config.dat_dir = data.path();
    config.overlay_dat_dir = scratch.sub("overlay");
    config.bulk_patch = bulk_patch;
    config.enter_world = true;
    auto made = App::bring_up_with_store(std::move(config), nullptr, seams.host(),
                                         std::move(seams.presentation_owned),
                                         recording_port_makers(seams.journal));
    EXPECT_TRUE(made) << made.error().display() << " " << made.error().detail;
    if (!made) {
      return;
    }
    app = std::move(*made);
    SessionStart start;
    start.host = "127.0.0.1";
    start.account = "tester";
    start.password = "secret";
    start.dat_dir = data.path();
    start.port = kWorldPort;
    const auto begun = app->begin_session(shell, start);
    EXPECT_TRUE(begun.has_value()) << begun.error().display();
    if (app->session.link) {
      app->session.link->client.session().start_capture();
    }
  }

  // The blobs sent since the last call with the opcode.
  std::vector<std::vector<std::uint8_t>> sent(std::uint32_t opcode) {
    std::vector<std::vector<std::uint8_t>> found;
    for (auto& blob : app->session.link->client.session().take_captured()) {
      if (opcode_of(blob) == opcode) {
        found.push_back(std::move(blob));
      }
    }
    return found;
  }

  void interrogate(std::uint32_t product_id = 0) {
    protocol::DddInterrogation asked;
    asked.product_id = product_id;
    app->handle_ddd_event(client_net::ddd::Interrogation{asked});
  }
};

}  // namespace ostrel::client_runtime::testing
