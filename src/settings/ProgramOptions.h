#pragma once

#include <cstdint>
#include <span>

namespace zarvo {

class Registry;
class RegistryKey;

// The settings of the Options dialog, each a DWORD in the settings key. A
// settings file written before one of them existed lacks it: a missing value
// reads as 0 (off) and is no failure, and a first start writes none of them.
// Like the others they are read at each Start.
struct ProgramOptions {
    std::uint32_t Formats = 0;   // also PNG, WebP and AVIF pictures
    std::uint32_t Watch = 0;     // pictures that arrive in or leave the folders while the change runs
    std::uint32_t Resume = 0;    // a Start goes on after the picture shown last
    std::uint32_t OnWake = 0;    // a new picture after the computer wakes or the session is unlocked
    std::uint32_t PerScreen = 0; // each screen its own picture
};

struct ProgramOptionField {
    const char16_t* name;
    std::uint32_t ProgramOptions::*field;
};

std::span<const ProgramOptionField> ProgramOptionFields();

// From the key, open on the settings key; a value that is missing or not a
// DWORD stays 0.
ProgramOptions ReadProgramOptions(RegistryKey& key);
// The same from the current user's settings key; all 0 when it does not open.
ProgramOptions ReadStoredProgramOptions(Registry& registry);
// False when a value could not be written.
bool WriteProgramOptions(RegistryKey& key, const ProgramOptions& options);

} // namespace zarvo
