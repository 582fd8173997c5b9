#include <ostrel/engine/render/shader_text.hpp>

#include <initializer_list>

namespace ostrel::engine::renderer::source {

namespace {

// The enable line, then each text on lines of its own.
std::string joined(std::initializer_list<std::string_view> texts) {
  std::string out(kBindingArrayEnable);
  for (const std::string_view text : texts) {
    out += '\n';
    out += text;
  }
  return out;
}

std::string after_gbuffer(std::string_view text) {
  std::string out = gbuffer();
  out += '\n';
  out += text;
  return out;
}

}  // namespace

std::string gbuffer() {
  return joined({pieces::common, pieces::scene, pieces::materials, pieces::face_detail,
                 pieces::pass_gbuffer});
}

std::string cover_draw() {
  return after_gbuffer(pieces::pass_cover);
}

std::string shadow_cast() {
  return after_gbuffer(pieces::pass_shadow_cast);
}

std::string forward() {
  return after_gbuffer(pieces::pass_forward);
}

std::string lighting() {
  std::string out =
      joined({pieces::common, pieces::fullscreen, pieces::materials, pieces::pass_lighting});
  out += '\n';
  out += pieces::pass_probes;
  out += '\n';
  out += pieces::pass_ambient;
  return out;
}

}  // namespace ostrel::engine::renderer::source
