// Print masks: literal texts in which some characters stand for fields filled with
// values. One formatting operation serves every screen and printer line.
//
//   text field    a backslash, n spaces, a backslash      width n + 2, takes a text
//   number field  "#"s, an optional ",", an optional "." and "#"s   takes a number
//   literal       any other character
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kvs {

using MaskValue = std::variant<std::string, double>;

// The mask with each field replaced by the next value, in order. Texts are PC bytes.
// A number too wide for its field is written whole after a "%", and the line grows.
// The line ends at the first field that has no value left. Failures:
//   6   a number that is not finite (an infinity or a NaN) given to a number field;
//   13  a text given to a number field, or a number to a text field.
std::string format(std::string_view mask, const std::vector<MaskValue>& values);

}  // namespace kvs
