#pragma once
// The folders whose files the page may have opened or streamed: the save-media folder of the
// station configuration, the media engine's own folder (where new media get their names) and
// the temporary-media folder. Shared by the file-open route and the movie scheme.

#include <filesystem>
#include <string>
#include <vector>

class Farrowby;

namespace MediaFolders {

// engine: the media engine, whose folder is one of them.
std::vector<std::filesystem::path> All(Farrowby& engine);

// The canonical path of an existing regular file that lies inside one of the folders (links
// resolved on both sides); empty otherwise. Shares ("//host", "\\host") and URLs never pass.
std::filesystem::path ResolveMediaFile(const std::string& path, Farrowby& engine);

// Media or document files the shell may open: pictures, movies, sounds, PDF.
bool IsOpenableType(const std::filesystem::path& path);

}  // namespace MediaFolders
