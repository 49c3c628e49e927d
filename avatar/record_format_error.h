#pragma once
// The one error that the readers of avatar records throw: which form was being read, where in it
// the fault lies, and what is wrong.

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelo {

// A record text or byte stream that cannot be read. what() reads "<form>, <place>: <problem>",
// for example, for the text AA*|C:Skin,x=0,FF;|:
//   compressed text, section "C:Skin,x=0,FF;" at byte 4: count "x" is not a 32-bit decimal integer
class RecordFormatError : public std::runtime_error {
public:
    // form: "compressed text", "JSON" or "binary"; place: the section and its byte, the member
    // path, or the byte offset.
    RecordFormatError(std::string form, std::string place, std::string problem);

    const std::string& form() const { return form_; }
    const std::string& place() const { return place_; }
    const std::string& problem() const { return problem_; }

private:
    std::string form_;
    std::string place_;
    std::string problem_;
};

// A binary stream that is sound but whose root object is not the avatar record's wrapper.
class RecordTypeMismatchError : public RecordFormatError {
public:
    using RecordFormatError::RecordFormatError;
};

// The most bytes a record reader takes unless told otherwise: a record is a few kilobytes, and a
// reader's working memory is a multiple of its input.
inline constexpr size_t kDefaultMaxRecordBytes = size_t(16) << 20;

// Throws RecordFormatError for input of more than `maxBytes` bytes, before any of it is read.
void requireRecordSize(const std::string& form, size_t size, size_t maxBytes);

// A short, printable excerpt of outside text for an error message: quoted, control and non-ASCII
// bytes escaped as \xNN, cut after `maxBytes` bytes with "...".
std::string quotedExcerpt(std::string_view text, size_t maxBytes = 40);

}  // namespace kelo
