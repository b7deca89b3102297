// The program's error model: every failure is a RuntimeError, a number from a
// small fixed table and that number's description. Messages shown to the user
// take the description from here, so each wording exists once.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace Err {
inline constexpr int InvalidCall = 5;
inline constexpr int Overflow = 6;
inline constexpr int OutOfMemory = 7;
inline constexpr int SubscriptOutOfRange = 9;
inline constexpr int TypeMismatch = 13;
inline constexpr int Internal = 51;
inline constexpr int FileNotFound = 53;
inline constexpr int FileAlreadyOpen = 55;
inline constexpr int DeviceIO = 57;
inline constexpr int DiskFull = 61;
inline constexpr int InputPastEnd = 62;
inline constexpr int PermissionDenied = 70;
inline constexpr int PathFileAccess = 75;
inline constexpr int PathNotFound = 76;
inline constexpr int InvalidPropertyValue = 380;
} // namespace Err

// The wording of an error number; a number outside the table gets
// "Application-defined or object-defined error".
std::string_view ErrorDescription(int number);

class RuntimeError : public std::runtime_error {
public:
    explicit RuntimeError(int number);

    int number() const noexcept { return m_number; }
    std::string description() const { return what(); }

private:
    int m_number;
};
