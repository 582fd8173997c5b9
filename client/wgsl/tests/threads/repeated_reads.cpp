// Texts read one after another on one thread, each module dropped before the next is read (so
// that each read writes into the lists the one before it left), against the same texts read
// on a thread of its own with every module kept: each text reads, fails and translates alike,
// whatever the texts before it held or where they stopped.

#include "kernels.hpp"

#include <ostrel/primitives/thread.hpp>
#include <ostrel/wgsl/wgsl.hpp>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ostrel::wgsl {
namespace {

namespace thread = primitives::thread;

// Large and small texts, and texts refused by the parser and by the checker part-way through
// (after many expressions and statements), in an order that has small ones follow large ones.
std::vector<std::string> texts() {
  std::vector<std::string> all;
  all.push_back(testing::binding_array_kernel(true));
  for (const testing::UnitKernel& kernel : testing::unit_kernels()) {
    all.push_back(kernel.wgsl);
  }
  const std::string fragment = testing::fragment_shader();
  all.push_back(fragment.substr(0, fragment.size() / 2) + " @ }");
  all.push_back(testing::frame_offsets_kernel());
  all.push_back(fragment + "\nfn late() -> f32 { return not_declared * 2.0; }\n");
  all.push_back(testing::ray_query_kernel(true));
  all.push_back(fragment);
  all.push_back(testing::unit_kernels().front().wgsl);
  return all;
}

// What reading a text gives: its error, or each entry point's name, stage and GLSL.
std::string outcome(const std::expected<Module, WgslError>& module) {
  if (!module) {
    return "error: " + module.error().message();
  }
  std::string all;
  for (const EntryPoint& entry : module->entry_points()) {
    auto translation = module->translate(entry.name);
    if (!translation) {
      all += "error: " + translation.error().message() + "\n";
      continue;
    }
    all += translation->entry_point + " " + std::string(stage_name(translation->stage)) + "\n" +
           translation->glsl + "\n";
  }
  return all;
}

TEST(RepeatedReads, EachTextReadsAsItDoesBesideTheOthers) {
  const std::vector<std::string> all = texts();
  std::vector<std::string> beside;
  std::thread keeper = thread::start("wgsl beside", [&] {
    std::vector<std::expected<Module, WgslError>> kept;
    for (const std::string& text : all) {
      kept.push_back(Module::read("repeated", text));
      beside.push_back(outcome(kept.back()));
    }
  });
  keeper.join();
  ASSERT_EQ(beside.size(), all.size());
  int refused = 0;
  for (const std::string& result : beside) {
    refused += result.starts_with("error: ") ? 1 : 0;
  }
  ASSERT_EQ(refused, 2);

  std::vector<std::string> in_turn;
  std::thread reader = thread::start("wgsl in turn", [&] {
    for (int round = 0; round < 2; ++round) {
      for (const std::string& text : all) {
        in_turn.push_back(outcome(Module::read("repeated", text)));
      }
    }
  });
  reader.join();
  ASSERT_EQ(in_turn.size(), 2 * all.size());
  for (std::size_t i = 0; i < in_turn.size(); ++i) {
    EXPECT_EQ(in_turn[i], beside[i % all.size()]) << "text " << i % all.size();
  }
}

}  // namespace
}  // namespace ostrel::wgsl
