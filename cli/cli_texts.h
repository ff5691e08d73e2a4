#pragma once

// The command line's own name and version, as --version prints them.
inline constexpr const char* kCliName = "leaftally-cli";
inline constexpr const char* kCliVersion = "v1.0";
