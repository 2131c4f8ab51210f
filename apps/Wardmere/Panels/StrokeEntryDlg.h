#pragma once
// The stroke-images tab (advanced-controls tab 5): the list of the stroke-scale pictures, and
// what the video program shows of them. The video program reads the folder and the picture to
// show from the video INI ([Setup] StrokeImageDirectoryAndExt, ShareImagePath) when told by
// its messages 17 and 16; message 18 takes the pictures away. The page hears the position in
// the list. A hidden dialog driven by page functions. UI thread only.

#include <cstdint>
#include <filesystem>
#include <string>

#include "apps/Wardmere/Core/Link.h"
#include "apps/Wardmere/Core/SessionOutputs.h"
#include "apps/Wardmere/Panels/AdvancedDlg.h"
#include "mfc/CString.h"

// The stroke pictures are shown on the robot (toggled by "Show images"; cleared with the tab).
extern bool g_strokeImagesShown;

// The picture files of one folder and the current one (-1: none).
class StrokeFileFind {
public:
    // Lists the folder's "*.png" files (once the search finds anything the index is 0); the
    // number of files. Only plain names of files inside the folder are taken: a name with a
    // separator, a drive colon or dots, or a link that leads out of the folder, is skipped.
    int LoadFolder(const std::filesystem::path& folder);
    // A single file-name component: not empty, ".", ".."; no "/", "\", ":" or NUL.
    static bool IsPlainFileName(const std::string& name);
    void First();
    void Next();                         // from -1 to the first; past the last to -1
    void Prev();                         // before the first to -1
    CString GetCurrentFilePath() const;  // empty without a current file
    CString GetCurrentFileName() const;  // the name after the last separator
    int GetCount() const { return m_files.GetSize(); }
    std::int64_t GetIndex() const { return m_index; }

private:
    CStringArray m_files;
    std::int64_t m_index = -1;
};

class StrokeEntryDlg : public AdvancedDlg {
public:
    static constexpr UINT IDD = 212;
    static constexpr int IDC_SHOW_IMAGES = 1212;
    static constexpr int IDC_FIRST = 1213;
    static constexpr int IDC_NEXT = 1214;
    static constexpr int IDC_PREV = 1215;
    static constexpr int kShareImageMessage = 16;
    static constexpr int kImageFolderMessage = 17;
    static constexpr int kHideImagesMessage = 18;

    struct Links : LinkSet {
        Links() : LinkSet("StrokeEntryDlg::Links") {}

        SessionOutputs page;
        // The media engine takes the pictures it shows away.
        WM_LINK(void(), removeStrokeImages);
        WM_LINK(void(int message), postToVideoProgram);  // value 0
        // "system/StrokeImages" for a multi-party session whose engine lacks feature 12, else
        // "system/StrokeImagesFeb2024", under the installation folder.
        WM_LINK(std::filesystem::path(), imageFolder);
    };

    StrokeEntryDlg(CWnd* parent, Links links);
    ~StrokeEntryDlg() override;

    afx_msg void OnShowImages();
    afx_msg void OnFirst();
    afx_msg void OnNext();
    afx_msg void OnPrev();
    CString GetCurrentImageFileName() const;
    // The picture the video program moved to (its message 71); not shared again.
    void SelectImageByPath(const CString& path);

    const StrokeFileFind& Files() const { return m_files; }

private:
    void UpdatePagePosition();
    void ShareCurrentImage();

    StrokeFileFind m_files;
    Links m_links;

    DECLARE_MESSAGE_MAP()
};
