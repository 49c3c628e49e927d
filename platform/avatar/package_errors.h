#pragma once
// Errors the avatar package raises to its callers.

#include <stdexcept>
#include <string>

#include "platform/object.h"

namespace kelo {

// A named asset (slot, overlay, race, recipe) that the asset index does not hold.
class ResourceNotFoundError : public ConfigurationError {
public:
    using ConfigurationError::ConfigurationError;
};

// An operation that this package or a context does not support; the message may be empty.
class NotImplementedError : public std::logic_error {
public:
    NotImplementedError() : std::logic_error("") {}
    explicit NotImplementedError(const std::string& message) : std::logic_error(message) {}
};

// An avatar data record that lacks a part an operation needs (its skeleton, its DNA).
class MissingObjectError : public ConfigurationError {
public:
    using ConfigurationError::ConfigurationError;
};

}  // namespace kelo
