#include <ostrel/engine/render/graph.hpp>

#include <array>

namespace ostrel::engine {

namespace {

using Names = std::vector<std::string_view>;

PassDecl compute(std::string_view name, Names reads, Names writes) {
  return {std::move(reads), std::move(writes), name, PassKind::Compute};
}

PassDecl render(std::string_view name, Names reads, Names writes) {
  return {std::move(reads), std::move(writes), name, PassKind::Render};
}

// Rounds 2 to 6 of the interface backdrop blur, each reading the blur the round before wrote.
struct BlurRound {
  std::string_view stack;
  std::string_view across;
  std::string_view up_and_down;
};
constexpr std::array<BlurRound, 5> kBlurRounds{{
    {"ui blur 2 stack", "ui blur 2 across", "ui blur 2 up and down"},
    {"ui blur 3 stack", "ui blur 3 across", "ui blur 3 up and down"},
    {"ui blur 4 stack", "ui blur 4 across", "ui blur 4 up and down"},
    {"ui blur 5 stack", "ui blur 5 across", "ui blur 5 up and down"},
    {"ui blur 6 stack", "ui blur 6 across", "ui blur 6 up and down"},
}};

}  // namespace

GraphDecl graph_decl() {
  GraphDecl decl;
  std::vector<PassDecl>& p = decl.passes;
  p.reserve(40);
  p.push_back(compute("atmosphere", {}, {"sky-tables"}));
  p.push_back(render("prepass", {"instances", "vertices", "far-terrain"}, {"ground-depth"}));
  p.push_back(compute("hiz", {"ground-depth"}, {"hiz"}));
  p.push_back(compute("cull", {"instances", "meshes", "hiz"}, {"draw-args", "visible"}));
  p.push_back(compute("cover", {"land"}, {"cover-draws"}));
  p.push_back(render(
      "gbuffer",
      {"draw-args", "cover-draws", "visible", "instances", "vertices", "materials", "far-terrain"},
      {"albedo", "normal", "surface", "motion", "ids", "objects", "depth"}));
  p.push_back(compute("shadow-cull", {"instances", "meshes"}, {"shadow-args", "shadow-visible"}));
  p.push_back(render("shadows",
                     {"shadow-args", "shadow-visible", "instances", "vertices", "materials"},
                     {"shadow-atlas"}));
  p.push_back(render("shelter",
                     {"shadow-args", "shadow-visible", "instances", "vertices", "materials"},
                     {"shelter"}));
  p.push_back(render("trails", {}, {"trails"}));
  p.push_back(compute("clusters", {"lamps"}, {"clusters"}));
  p.push_back(compute("lamp-shadows", {"depth", "normal", "lamps", "rays"}, {"lamp-shadows"}));
  p.push_back(compute("gtao", {"depth"}, {"ao-raw"}));
  p.push_back(compute("ao gather", {"ao-raw", "motion", "depth"}, {"ao-gathered"}));
  p.push_back(compute("ao blur", {"ao-gathered"}, {"ao"}));
  p.push_back(compute("probes", {"rays", "lamps", "materials", "vertices"}, {"probes"}));
  p.push_back(compute("ripples", {"land"}, {"ripples"}));
  p.push_back(compute("clouds", {"depth", "sky-tables", "materials"}, {"clouds"}));
  p.push_back(render(
      "lighting",
      {"albedo", "normal", "surface", "depth", "sky-tables", "materials", "shadow-atlas", "lamps",
       "clusters", "lamp-shadows", "ao", "probes", "land", "clouds", "shelter", "trails"},
      {"hdr", "reactive"}));
  p.push_back(
      render("water depth", {"depth", "surface", "ids", "land"}, {"water-depth", "motion"}));
  p.push_back(render("water",
                     {"water-depth", "hdr", "depth", "surface", "ripples", "land", "sky-tables",
                      "shadow-atlas", "probes", "materials", "reactive"},
                     {"hdr", "reactive"}));
  p.push_back(render("water merge", {"water-depth"}, {"depth"}));
  p.push_back(
      render("puddles", {"hdr", "depth", "land", "shelter", "sky-tables", "probes"}, {"hdr"}));
  p.push_back(render(
      "ice",
      {"draw-args", "visible", "hdr", "depth", "materials", "sky-tables", "shadow-atlas", "probes"},
      {"hdr", "depth"}));
  p.push_back(render("translucent",
                     {"draw-args", "visible", "depth", "hdr", "materials", "sky-tables",
                      "particles", "shadow-atlas", "lamps", "clusters", "probes", "reactive"},
                     {"hdr", "oit", "reactive"}));
  p.push_back(render("translucent objects",
                     {"draw-args", "visible", "depth", "materials", "objects"}, {"objects"}));
  p.push_back(render("oit", {"oit", "hdr"}, {"hdr"}));
  p.push_back(
      render("weather", {"depth", "hdr", "land", "shelter", "reactive"}, {"hdr", "reactive"}));
  p.push_back(compute("air", {"shadow-atlas"}, {"air"}));
  p.push_back(render("air apply", {"air", "depth", "hdr"}, {"hdr"}));
  p.push_back(
      render("faded depth", {"draw-args", "visible", "depth", "materials"}, {"faded-depth"}));
  p.push_back(
      render("faded",
             {"draw-args", "visible", "faded-depth", "depth", "hdr", "materials", "sky-tables",
              "shadow-atlas", "lamps", "clusters", "probes", "reactive", "motion"},
             {"hdr", "reactive", "motion", "objects"}));
  p.push_back(compute("exposure", {"hdr"}, {"exposure"}));
  p.push_back(compute("bloom", {"hdr", "depth"}, {"bloom"}));
  p.push_back(render("tonemap", {"hdr", "bloom", "exposure", "depth", "objects"}, {"ldr"}));
  p.push_back(render("world marks", {"depth", "ui"}, {"ui"}));
  p.push_back(render("resolve", {"ldr", "depth", "motion", "ids", "reactive"}, {"picture"}));
  p.push_back(render("ui blur down", {"picture", "ui"}, {"blur a"}));
  p.push_back(render("ui blur across", {"blur a"}, {"blur b"}));
  p.push_back(render("ui blur up and down", {"blur b"}, {"blur"}));
  for (const BlurRound& round : kBlurRounds) {
    p.push_back(render(round.stack, {"picture", "ui", "blur"}, {"blur a"}));
    p.push_back(render(round.across, {"blur a"}, {"blur b"}));
    p.push_back(render(round.up_and_down, {"blur b"}, {"blur"}));
  }
  p.push_back(render("composite", {"picture", "ui", "blur"}, {"output"}));
  decl.imports = {"instances", "meshes", "vertices", "materials", "far-terrain",
                  "lamps",     "rays",   "land",     "ui",        "particles"};
  decl.exports = {"motion", "ids", "output"};
  return decl;
}

}  // namespace ostrel::engine
