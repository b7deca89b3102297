/*
 * Looks an error number up in a fixed table and builds each RuntimeError from the number and the
 * wording found.
 */
#include "runtime/error.h"

#include <array>
#include <utility>

std::string_view ErrorDescription(int number)
{
    // The size must match the rows: a larger one would add pairs of 0 and an empty text, and
    // number 0 would then find that instead of the generic wording.
    static constexpr std::array<std::pair<int, std::string_view>, 15> kDescriptions { {
        { Err::InvalidCall, "Invalid procedure call or argument" },
        { Err::Overflow, "Overflow" },
        { Err::OutOfMemory, "Out of memory" },
        { Err::SubscriptOutOfRange, "Subscript out of range" },
        { Err::TypeMismatch, "Type mismatch" },
        { Err::Internal, "Internal error" },
        { Err::FileNotFound, "File not found" },
        { Err::FileAlreadyOpen, "File already open" },
        { Err::DeviceIO, "Device I/O error" },
        { Err::DiskFull, "Disk full" },
        { Err::InputPastEnd, "Input past end of file" },
        { Err::PermissionDenied, "Permission denied" },
        { Err::PathFileAccess, "Path/File access error" },
        { Err::PathNotFound, "Path not found" },
        { Err::InvalidPropertyValue, "Invalid property value" },
    } };
    for (const auto& [n, text] : kDescriptions) {
        if (n == number)
            return text;
    }
    return "Application-defined or object-defined error";
}

// The base class takes no string_view, so the wording is copied into a string, which what() and
// description() then return.
RuntimeError::RuntimeError(int number)
    : std::runtime_error(std::string(ErrorDescription(number)))
    , m_number(number)
{
}
