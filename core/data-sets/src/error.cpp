#include <ostrel/data-sets/error.hpp>

#include <ostrel/primitives/record_form.hpp>

namespace ostrel::data_sets {

namespace {

std::string_view kind_name(DataSetError::Kind kind) {
  switch (kind) {
    case DataSetError::Kind::WillNotOpen:
      return "WillNotOpen";
    case DataSetError::Kind::UnknownSet:
      return "UnknownSet";
    case DataSetError::Kind::NoClassicFiles:
      return "NoClassicFiles";
    case DataSetError::Kind::NoEmptyStore:
      return "NoEmptyStore";
  }
  return "WillNotOpen";
}

}  // namespace

void write_form(std::string& out, const DataSetError& error) {
  primitives::write_wrapped(out, kind_name(error.kind), error.text);
}

}  // namespace ostrel::data_sets
