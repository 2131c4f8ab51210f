#pragma once
// The unsaved-media check: snapshots and recordings of a session stay as the user's temporary
// media files until the user decides. A run deletes the files marked not to be saved, asks
// once "Save Media?", and then moves the others into a folder the user chooses (never over an
// existing file) or deletes them. Runs at the end of a session, before a new connection and
// at close; a completed connection or a sign-out cancels an open question.
//
// UI thread (the boxes and the folder dialog are modal; CancelUnsavedMediaCheck runs from a
// frame handler while they are open). One run at a time.

#include <filesystem>
#include <string>

#include "Cindral/MediaFiles.h"
#include "win32/Types.h"

class UnsavedMediaCheck : public TempMediaFiles::Callback {
public:
    UnsavedMediaCheck(HWND owner, std::string user);

protected:
    bool ProcessFileInternal(const std::filesystem::path& file) override;

private:
    HWND m_hOwner;
    std::string m_user;
    bool m_asked = false;
    bool m_save = false;
    std::string m_section;
    std::filesystem::path m_startFolder;
    std::filesystem::path m_saveFolder;
};

// One run over the user's files (the fleet-service user of the station configuration).
// Returns at once when a run is in progress.
void CheckUnsavedMedia(HWND owner, const std::string& user);
void CancelUnsavedMediaCheck();
bool IsUnsavedMediaCheckRunning();

// Moves source to target unless target exists (also across file systems); false with the
// reason otherwise.
bool MoveWithoutOverwrite(const std::filesystem::path& source, const std::filesystem::path& target,
                          std::error_code& error);
