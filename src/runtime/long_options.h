// What the Linux program and vennark-render read alike on their command lines:
// an option's value after '=' or as the next argument, the seed and the frame
// count with the same ranges and messages, and a user's text quoted for a
// one-line message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Sets *error to the message and answers false, for a usage fault.
bool FailWith(std::string* error, std::string message);

// A user's text in single quotes for a one-line message: control characters
// (C0, DEL and C1) and bytes that are not well-formed UTF-8 are written as
// \xNN, so that a newline or an escape sequence cannot break the line or
// drive the terminal; well-formed UTF-8 is kept as it is.
std::string QuotedText(std::string_view text);

// The option's name: the argument up to any '='.
std::string_view OptionName(std::string_view argument);
// The value of the option arguments[*at]: after its '=', else the next
// argument, which *at then moves on to. False with a message when none follows.
bool TakeOptionValue(const std::vector<std::string>& arguments, size_t* at, std::string_view* value,
                     std::string* error);

// A whole number from smallest to largest, or false with the message
// "NAME: expected a whole number from SMALLEST to LARGEST, not 'VALUE'".
bool ReadNumberOption(std::string_view name, std::string_view value, uint64_t smallest,
                      uint64_t largest, uint64_t* number, std::string* error);
// --seed: 0 to 4294967295. --frames: 0 to 2147483647.
bool ReadSeedOption(std::string_view value, uint32_t* seed, std::string* error);
bool ReadFramesOption(std::string_view value, int64_t* frames, std::string* error);
