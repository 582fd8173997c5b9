#pragma once

// The numeric module: the deterministic maths facade and the game's random generator.

#include <ostrel/primitives/math.hpp>
#include <ostrel/primitives/rng.hpp>
