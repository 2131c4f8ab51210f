// Computer and user names, the recorded error mode, and the last active popup of an owner.

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <string>

#include "win32/ComputerName.h"
#include "win32/Constants.h"
#include "win32/ErrorMode.h"
#include "win32/LastError.h"
#include "win32/Popups.h"
#include "win32/Window.h"

// Checks computer and user names against what the POSIX calls report on the same host, an error
// mode that is swapped and put back, and the popup lookup on a small tree of owned windows. In the
// name calls one DWORD goes in as the buffer's capacity and comes back as a length, so it is set
// again before each call. The popup test destroys the expected answer to see the lookup fall back
// to the next one.
TEST(SystemNamesTest, NamesComeFromTheHostAndThePasswordDatabase) {
    char host[256] = {};
    ASSERT_EQ(gethostname(host, sizeof host - 1), 0);
    char buffer[1024];
    DWORD size = sizeof buffer;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsHostname, buffer, &size));
    // A host named "box.lan" must give "box"; without a dot, find returns npos and substr keeps
    // the whole name.
    EXPECT_EQ(std::string(buffer), std::string(host).substr(0, std::string(host).find('.')));
    // The length leaves the terminator out here, while GetUserNameA below counts it.
    EXPECT_EQ(size, std::string(buffer).size());
    const std::string shortName = std::string(host).substr(0, std::string(host).find('.'));
    char netbios[16];
    size = sizeof netbios;
    ASSERT_TRUE(GetComputerNameA(netbios, &size));  // at most 15 characters, always fits
    EXPECT_EQ(std::string(netbios), shortName.substr(0, 15));
    size = sizeof buffer;
    ASSERT_TRUE(GetComputerNameExA(ComputerNameDnsFullyQualified, buffer, &size));
    // Searching backwards from position 0 can match only at the start, so this tests a prefix and
    // accepts whatever domain follows.
    EXPECT_EQ(
        std::string(buffer).rfind(std::string(host).substr(0, std::string(host).find('.')), 0), 0u);

    size = sizeof buffer;
    ASSERT_TRUE(GetUserNameA(buffer, &size));
    EXPECT_EQ(std::string(buffer), getpwuid(getuid())->pw_name);
    EXPECT_EQ(size, std::string(buffer).size() + 1);  // with the terminator

    // One byte has room for the terminator alone, so a real name cannot fit. The failed call must
    // leave the needed size in small: 5 for a name of 4 characters.
    DWORD small = 1;
    EXPECT_FALSE(GetUserNameA(buffer, &small));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(small, std::string(getpwuid(getuid())->pw_name).size() + 1);
}

TEST(SystemNamesTest, ErrorModeIsRecorded) {
    const UINT before = SetErrorMode(SEM_NOGPFAULTERRORBOX);
    EXPECT_EQ(GetErrorMode(), SEM_NOGPFAULTERRORBOX);
    // The call returns the mode it replaces, so it restores the old mode and checks the recorded
    // one together.
    EXPECT_EQ(SetErrorMode(before), SEM_NOGPFAULTERRORBOX);
}

TEST(SystemNamesTest, LastActivePopupIsTheNewestVisiblePopupOfTheOwnerChain) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PopupTestWindow";
    RegisterClassA(&wc);
    HWND frame = CreateWindowExA(0, "PopupTestWindow", "frame", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    HWND other = CreateWindowExA(0, "PopupTestWindow", "other", WS_VISIBLE, 0, 0, 10, 10, nullptr,
                                 nullptr, nullptr, nullptr);
    EXPECT_EQ(GetLastActivePopup(frame), frame);  // no popup: the owner itself

    HWND dialog = CreateWindowExA(0, "PopupTestWindow", "dialog", WS_POPUP | WS_VISIBLE, 0, 0, 10,
                                  10, frame, nullptr, nullptr, nullptr);
    HWND box = CreateWindowExA(0, "PopupTestWindow", "box", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10,
                               dialog, nullptr, nullptr, nullptr);
    // hidden and foreign are both newer than box, so taking simply the newest popup would fail:
    // one lacks WS_VISIBLE, the other belongs to another owner.
    HWND hidden = CreateWindowExA(0, "PopupTestWindow", "hidden", WS_POPUP, 0, 0, 10, 10, frame,
                                  nullptr, nullptr, nullptr);
    HWND foreign = CreateWindowExA(0, "PopupTestWindow", "foreign", WS_POPUP | WS_VISIBLE, 0, 0, 10,
                                   10, other, nullptr, nullptr, nullptr);
    EXPECT_EQ(GetLastActivePopup(frame), box);
    DestroyWindow(box);
    EXPECT_EQ(GetLastActivePopup(frame), dialog);
    EXPECT_EQ(GetLastActivePopup(nullptr), nullptr);
    // Popups go before their owners, because destroying an owner also destroys the windows it owns
    // and would leave dead handles in the list.
    for (HWND w : {foreign, hidden, dialog, other, frame}) DestroyWindow(w);
}
