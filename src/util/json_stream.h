#pragma once
// A JSON document (RFC 8259) read as a stream of events, as a SAX parser hands them over,
// straight from the input's buffer: text runs are taken whole, not a byte at a time, so a
// large export reads at the speed of the disk. It takes what a strict parser takes: one
// value, white space only around it, strings of valid UTF-8 with no control characters,
// escapes and surrogate pairs checked, numbers by the grammar (one that overflows a double
// is refused), containers nested to any depth without recursion.
#include <cstdint>
#include <string>

#include "util/input_stream.h"

class JsonEvents {
  public:
    virtual ~JsonEvents() = default;
    virtual void null() = 0;
    virtual void boolean(bool value) = 0;
    virtual void number_integer(std::int64_t value) = 0;  // negative integers
    virtual void number_unsigned(std::uint64_t value) = 0;
    virtual void number_float(double value) = 0;  // a fraction, an exponent, or too large
    virtual void string(std::string& text) = 0;
    virtual void key(std::string& name) = 0;
    virtual void start_object() = 0;
    virtual void end_object() = 0;
    virtual void start_array() = 0;
    virtual void end_array() = 0;
};

/// What stops the reading, at the byte offset: "not JSON", "a NUL byte", or "a value
/// longer than" the longest. An event may throw too: that goes through as it is.
struct JsonStreamError {
    const char* what;
    std::uint64_t at;
};

/// Reads the whole input as one JSON document, calling the events in order; a
/// JsonStreamError where it is not one. A string, number or run of white space longer than
/// longest bytes is refused before it is held.
void read_json_stream(InputStream& input, JsonEvents& events, std::uint64_t longest);
