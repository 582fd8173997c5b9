// Placeholder bodies while the exact implementations land.
#include <ostrel/primitives/math.hpp>

#include <cmath>

namespace ostrel::primitives::math {

double cos(double x) {
  return std::cos(x);
}
double sin(double x) {
  return std::sin(x);
}
double acos(double x) {
  return std::acos(x);
}
double asin(double x) {
  return std::asin(x);
}
double atan(double x) {
  return std::atan(x);
}
double exp(double x) {
  return std::exp(x);
}
double log(double x) {
  return std::log(x);
}
double log2(double x) {
  return std::log2(x);
}
double log10(double x) {
  return std::log10(x);
}
double atan2(double y, double x) {
  return std::atan2(y, x);
}
double hypot(double x, double y) {
  return std::hypot(x, y);
}
double pow(double x, double y) {
  return std::pow(x, y);
}
float cosf(float x) {
  return std::cos(x);
}
float sinf(float x) {
  return std::sin(x);
}
float tanf(float x) {
  return std::tan(x);
}
float acosf(float x) {
  return std::acos(x);
}
float asinf(float x) {
  return std::asin(x);
}
float atanf(float x) {
  return std::atan(x);
}
float atan2f(float y, float x) {
  return std::atan2(y, x);
}
float expf(float x) {
  return std::exp(x);
}
float logf(float x) {
  return std::log(x);
}
float hypotf(float x, float y) {
  return std::hypot(x, y);
}
float powf(float x, float y) {
  return std::pow(x, y);
}

}  // namespace ostrel::primitives::math
