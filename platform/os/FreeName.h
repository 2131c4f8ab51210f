#pragma once
// A file saved under a name that a person or a page chose never replaces what is there: it
// takes the first free one of "name.ext", "name (1).ext", "name (2).ext", ... in the folder.

#include <filesystem>

namespace os {

// The first of those names with nothing at it (not even a dangling link); empty when none of
// the first 100000 is free or the folder cannot be read.
std::filesystem::path FreeName(const std::filesystem::path& wanted);

// Moves file to the first of those names that is free at the moment it is taken: a file that
// appears there meanwhile is never replaced. From another file system the bytes are copied
// beside the name first and the copy is moved. The path taken, or empty with errno set (file
// then stays where it was).
std::filesystem::path MoveToFreeName(const std::filesystem::path& file,
                                     const std::filesystem::path& wanted);

}  // namespace os
