/*
 * Lists a folder's stroke pictures, keeps a current position in that list, and lets four buttons
 * drive what the video program shows. A first showing fills the list through LoadFolder, and later
 * ones rewind it. The First, Next and Prev handlers move the position, report it to the page, then
 * share the picture through the video INI and a posted message. A move that began in the video
 * program enters through SelectImageByPath, which updates the page only. The global shown flag
 * decides whether a click on "Show images" shows or hides.
 */
#include "apps/Wardmere/Panels/StrokeEntryDlg.h"

#include <string>
#include <system_error>
#include <utility>

#include "Brisolt/IniUtils.h"
#include "mfc/FileFind.h"
#include "shared/lib/Brisolt/IniUtils.h"

bool g_strokeImagesShown = false;

namespace {
constexpr const char* kImagePattern = "*.png";

void RegisterTemplateOnce() {
    // The static local runs this initializer once per process, so constructing a second dialog
    // does not register the template again.
    static const bool registered = [] {
        DialogTemplate t;
        t.caption = "Stroke Images";
        t.style = WS_CHILD;
        t.items = {
            {0, "Button", "NIH Stroke Scale Images", WS_VISIBLE | BS_GROUPBOX, {5, 5, 295, 95}},
            {StrokeEntryDlg::IDC_SHOW_IMAGES,
             "Button",
             "Show images",
             WS_VISIBLE,
             {15, 25, 135, 50}},
            {StrokeEntryDlg::IDC_FIRST, "Button", "First", WS_VISIBLE, {15, 60, 85, 85}},
            {StrokeEntryDlg::IDC_NEXT, "Button", "Next", WS_VISIBLE, {95, 60, 165, 85}},
            {StrokeEntryDlg::IDC_PREV, "Button", "Prev", WS_VISIBLE, {175, 60, 245, 85}},
        };
        AfxRegisterDialogTemplate(StrokeEntryDlg::IDD, t);
        return true;
    }();
    (void)registered;
}

// Inside the folder once links are followed: a picture must not lead the video program to a
// file elsewhere.
bool LiesInside(const std::filesystem::path& file, const std::filesystem::path& folder) {
    // The error-code overloads turn a missing file or broken link into a refusal instead of an
    // exception. Because the resolved parent must equal the folder itself, a link into a subfolder
    // is refused too.
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(file, error);
    if (error) return false;
    const std::filesystem::path base = std::filesystem::canonical(folder, error);
    if (error) return false;
    return real.parent_path() == base && std::filesystem::is_regular_file(real, error);
}

void WriteVideoSetup(const char* key, const std::string& value) {
    IniUtils::WriteValue<std::string>(IniUtils::IniFile::GetVideoIniPath(), "Setup", key, value);
}
}  // namespace

// ---- StrokeFileFind ----

bool StrokeFileFind::IsPlainFileName(const std::string& name) {
    // Backslash and colon are refused too: the names reach folders that another build reads
    // with Windows path rules, where they would be separators or a drive.
    return !name.empty() && name != "." && name != ".." &&
           name.find_first_of(std::string("/\\:\0", 4)) == std::string::npos;
}

int StrokeFileFind::LoadFolder(const std::filesystem::path& folder) {
    CFileFind finder;
    BOOL more = finder.FindFile((folder / kImagePattern).string().c_str());
    if (more) m_index = 0;
    while (more) {
        // FindNextFile makes the found file current and tells whether another follows, so the last
        // file is still handled in the pass where more turns false.
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        const std::string name = finder.GetFileName().str();
        const std::filesystem::path path = finder.GetFilePath().str();
        if (IsPlainFileName(name) && LiesInside(path, folder)) m_files.Add(CString(path.string()));
    }
    // Files may have been found and all skipped, which would leave index 0 pointing into an empty
    // list.
    if (m_files.IsEmpty()) m_index = -1;
    return m_files.GetSize();
}

void StrokeFileFind::First() {
    m_index = m_files.IsEmpty() ? -1 : 0;
}

void StrokeFileFind::Next() {
    // With three files the index runs 0, 1, 2, -1, then 0 again; with none it stays -1.
    m_index = m_index < GetCount() - 1 ? m_index + 1 : -1;
}

void StrokeFileFind::Prev() {
    m_index = m_index >= 1 ? m_index - 1 : -1;
}

CString StrokeFileFind::GetCurrentFilePath() const {
    if (m_index < 0 || m_index > GetCount() - 1) return CString();
    return m_files.GetAt(static_cast<int>(m_index));
}

CString StrokeFileFind::GetCurrentFileName() const {
    const std::string path = GetCurrentFilePath().str();
    // Either separator ends the folder part, so "a/b.png" gives "b.png"; the empty path of no
    // current file gives an empty name.
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? CString() : CString(path.substr(slash + 1));
}

// ---- StrokeEntryDlg ----

BEGIN_MESSAGE_MAP(StrokeEntryDlg, AdvancedDlg)
ON_BN_CLICKED(StrokeEntryDlg::IDC_SHOW_IMAGES, &StrokeEntryDlg::OnShowImages)
ON_BN_CLICKED(StrokeEntryDlg::IDC_FIRST, &StrokeEntryDlg::OnFirst)
ON_BN_CLICKED(StrokeEntryDlg::IDC_NEXT, &StrokeEntryDlg::OnNext)
ON_BN_CLICKED(StrokeEntryDlg::IDC_PREV, &StrokeEntryDlg::OnPrev)
END_MESSAGE_MAP()

StrokeEntryDlg::StrokeEntryDlg(CWnd* parent, Links links)
    : AdvancedDlg(IDD, parent), m_links(std::move(links)) {
    RegisterTemplateOnce();
}

StrokeEntryDlg::~StrokeEntryDlg() {
    // The flag is global and outlives the dialog; left set, it would make the next dialog's first
    // click hide instead of show.
    g_strokeImagesShown = false;
}

void StrokeEntryDlg::UpdatePagePosition() {
    m_links.page.Call("setStrokeDialogImagePosition( " + std::to_string(m_files.GetCount()) + ", " +
                      std::to_string(m_files.GetIndex()) + " );");
}

void StrokeEntryDlg::ShareCurrentImage() {
    // The path must be in the INI before the message goes out, since the video program reads it on
    // receipt.
    WriteVideoSetup("ShareImagePath", m_files.GetCurrentFilePath().str());
    m_links.postToVideoProgram(kShareImageMessage);
}

void StrokeEntryDlg::OnShowImages() {
    if (g_strokeImagesShown) {
        m_links.postToVideoProgram(kHideImagesMessage);
        g_strokeImagesShown = false;
        m_links.removeStrokeImages();
        return;
    }
    g_strokeImagesShown = true;
    const std::filesystem::path folder = m_links.imageFolder();
    if (m_files.GetCount() == 0) {
        // Read again at each showing until the folder yields pictures, never after.
        if (m_files.LoadFolder(folder) > 0) UpdatePagePosition();
    } else {
        // The list is kept from an earlier showing, so only the position goes back to the first
        // picture.
        m_files.First();
        UpdatePagePosition();
    }
    WriteVideoSetup("StrokeImageDirectoryAndExt", folder.string() + ";" + kImagePattern);
    m_links.postToVideoProgram(kImageFolderMessage);
}

void StrokeEntryDlg::OnFirst() {
    m_files.First();
    UpdatePagePosition();
    ShareCurrentImage();
}

void StrokeEntryDlg::OnNext() {
    // Stops at the last picture, where Next itself would step to -1. An empty list also returns
    // here, as -1 >= -1.
    if (m_files.GetIndex() >= m_files.GetCount() - 1) return;
    m_files.Next();
    UpdatePagePosition();
    ShareCurrentImage();
}

void StrokeEntryDlg::OnPrev() {
    if (m_files.GetIndex() < 1) return;
    m_files.Prev();
    UpdatePagePosition();
    ShareCurrentImage();
}

CString StrokeEntryDlg::GetCurrentImageFileName() const {
    return m_files.GetCurrentFileName();
}

void StrokeEntryDlg::SelectImageByPath(const CString& path) {
    if (m_files.GetCount() == 0) return;
    m_files.First();
    // Compares whole path strings exactly. Without a match, Next steps past the last file to -1,
    // which ends the loop and is what the page is then told.
    while (m_files.GetIndex() != -1 && m_files.GetCurrentFilePath().str() != path.str())
        m_files.Next();
    UpdatePagePosition();
}
