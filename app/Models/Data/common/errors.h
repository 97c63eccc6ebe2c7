#pragma once
// Errors of the domain model's readers.
//
//   kl::MapTypeError  a map (a cloud or legacy row, a stored JSON document) holds a value of the
//                     wrong type under a key, or lacks a key that the reader requires.
//   kl::FormatError   text that should hold a value (a date-time, JSON, a MAC address) does not.
//
// Both derive from std::runtime_error, so a caller that does not care catches that.

#include <stdexcept>
#include <string>

namespace kl {

class MapTypeError : public std::runtime_error {
public:
    // key: the offending key ("" when the whole value is wrong); expected: "int", "String", ...;
    // actual: the JSON type found ("null" when the key is missing).
    MapTypeError(std::string key, std::string expected, std::string actual)
        : std::runtime_error(makeMessage(key, expected, actual)), _key(std::move(key)),
          _expected(std::move(expected)), _actual(std::move(actual)) {}

    const std::string& key() const { return _key; }
    const std::string& expected() const { return _expected; }
    const std::string& actual() const { return _actual; }

private:
    static std::string makeMessage(const std::string& key, const std::string& expected,
                                   const std::string& actual) {
        std::string m = "type error: ";
        if (!key.empty()) m += "\"" + key + "\": ";
        m += "expected " + expected + ", found " + actual;
        return m;
    }
    std::string _key, _expected, _actual;
};

class FormatError : public std::runtime_error {
public:
    explicit FormatError(const std::string& what) : std::runtime_error(what) {}
};

} // namespace kl
