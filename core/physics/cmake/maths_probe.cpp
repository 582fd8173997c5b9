// An object that calls a maths function which is not exactly rounded, for the check that
// must reject it.
#include <cmath>

double maths_probe(double x) {
  return std::sin(x) + std::sqrt(x);
}
