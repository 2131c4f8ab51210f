/*
 * Supplies the built-in English texts and hands them to the UIManager, together with the names
 * that fill their markers. The rows go in first, since the manager has no table to keep
 * placeholder values in until then. Markers stay in the stored texts and are replaced when a text
 * is read, so one row serves whatever names the station configuration gives. Both the table and
 * g_stationConfig are objects built before main, in different source files, so LoadUITexts must
 * not be called from the constructor of a global.
 */
#include "apps/Wardmere/Foundation/UITexts.h"

#include <iterator>

#include "Brisolt/QxInfoUtil.h"
#include "Cindral/QxHelmsteadConfig.h"
#include "apps/Wardmere/Foundation/Globals.h"
#include "apps/Wardmere/Foundation/UIManager.h"

namespace {
// Callers ask for texts by these numbers, so an id must keep its meaning. The ids run from 63 to
// 143 with gaps at 87, 111, 124, 134 and 141, for which GetText returns an empty string unless
// another load adds them. If an id appears twice, the first row wins. A marker must match its
// placeholder exactly, brackets included; a misspelt one is shown to the user as it stands. Two
// kinds of row need more from the caller: 98 to 100 contain <JoinRequestGuest>, which LoadUITexts
// does not set, and 136 contains %dx%d, which GetText returns unformatted.
const UITextEntry kUITexts[] =
    {
        {63, "Automatically adjusts bandwidth based on network conditions (recommended)"},
        {64, "Sets receive bitrate from <Robot> to 700 kbps and send bitrate to 700 kbps"},
        {65, "Sets receive bitrate from <Robot> to 350 kbps and send bitrate to 350 kbps"},
        {66, "Sets receive bitrate from <Robot> to 250 kbps and send bitrate to 250 kbps"},
        {67, "Sets receive bitrate from <Robot> to 200 kbps and send bitrate to 150 kbps"},
        {68, "<Robot> Wireless Signal Quality"},
        {69, "Network Quality"},
        {70, "Prefer smooth motion on incoming video"},
        {71, "Prefer sharp image on incoming video (motion may be choppy)"},
        {72, "Preference not relevant due to network conditions"},
        {73, "Connect to <RobotFull>"},
        {74, "Disconnect from <RobotFull>"},
        {75, "Help"},
        {76, "Alternate Interface"},
        {77, "Dual View"},
        {78, "Normal Interface"},
        {79, "Minimize <Kz>"},
        {80, "Maximize <Kz>"},
        {81, "Restore <Kz>"},
        {82, "Full Screen Video"},
        {83, "Full Screen Video is not available"},
        {84, "Close <Kz>"},
        {85, "<Robot> Battery Level"},
        {86, "<Robot> Sensors"},
        {88,
         "The Auxiliary Video on the <Robot> cannot be used from this <KzFull> because of an incompatible software release upon the <Robot>.\nFor assistance, contact <TechSupport>."},
        {89,
         "There is a problem with the <Robot>'s head mechanism.  Please try rebooting the <Robot>.  If that does not help, please contact <TechSupport>."},
        {90, "Battery level is critically low.  The <Robot> will shut down soon."},
        {91,
         "Battery level is critically low.  The <Robot> will shut down in one minute.  We recommend you save any media captured and plug the <Robot> in immediately."},
        {92,
         "There is a problem with one of the <Robot>'s internal systems.  Please try rebooting the <Robot>.  If that does not help, please contact <TechSupport>."},
        {93, "<Robot> battery level is too low for safe driving.\nHead movements only allowed."},
        {94,
         "You are connected to the Internet but not the Morvessa Vuradi Fleet Monitoring Server (FMS).  If you continue to receive this message, contact support for assistance."},
        {95,
         "You are connected to the Internet but not the Morvessa Vuradi Communication Server (SIP).  Access to this server is required for the <KzFull> to run.  Please contact support for assistance."},
        {96,
         "Your <KzFull> does not have access to the Morvessa Vuradi Communication Server (MediaRelay).  You may experience problems connecting to <RobotFull>s.  You can test your network permissions in the SIP tab under Options.  Please contact support for assistance."},
        {97,
         "Are you sure you want to skip the Connection Wizard?\nAfter you authenticate, you will be taken directly to the My Care Locations List."},
        {98, "Allow <JoinRequestGuest> to join this session as a guest"},
        {99, "Allow <JoinRequestGuest> to hear audio, but not see video from the <Robot>"},
        {100, "Deny <JoinRequestGuest> permission to join this session as a guest"},
        {101,
         "<Robot> battery level too low.  Please have the <Robot> plugged in soon, or else your session will terminate."},
        {102,
         "In about a minute the <Robot> will stop the session and shut down due to very low battery level.\nPlease have the <Robot> plugged in soon."},
        {103, "My Care Locations"},
        {104, "End session.  Power cord is plugged in and <Robot> is charging."},
        {105, "End session. Please ask staff to plug in the <Robot>."},
        {106,
         "The Stethoscope on this <Robot> cannot be used from this <KzFull> because of incompatible software releases.  For assistance, contact <TechSupport>."},
        {107,
         "Check <KzFull> stethoscope connections: power, headset, serial cables.  Ask someone at <Robot>'s location to check stethoscope cable connection on <Robot>.  If all connections are intact with no obvious cable damage, restart <KzFull> application.  If problem persists, contact <TechSupport>."},
        {108,
         "We're sorry, but your stethoscope does not appear to be connected to your computer.  Please be sure it is connected to the USB or serial port and a power source.  If all the connections are secure, click Start again.  If the problem persists, contact <TechSupport>."},
        {109,
         "Instructions: To receive heart and lung sounds, you must use a pair of high quality headphones connected to the stethoscope receiving device."},
        {110,
         "Instructions: Stethoscope is Disabled.Change bandwidth to Dynamic or Medium and try again."},
        {112, "Please change to alternate UI to run <Caredeck> on this size screen."},
        {113, "Launch <Caredeck> in browser"},
        {114, "<Caredeck> can only be launched in the Normal or Alternate Interface."},
        {115,
         "<Caredeck> provides information which can be used for diagnosis but the physician is in no way limited to this information for diagnosis."},
        {116, "The order is being printed on the <Robot>.\nPlease wait..."},
        {117, "For support, please contact <TechSupport>."},
        {118, "Reboot <Robot>"},
        {119, "Are you sure you want to reboot the <Robot>?"},
        {120,
         "Please enter a name for the <RobotFull>.\nThe <RobotFull> will appear in the connection list by this name."},
        {121, "Preferred <RobotFull> Name:"},
        {122, "<RobotFull>'s ID Number:"},
        {123, "Please Charge <Robot>"},
        {125,
         "Joystick Throttle is set\nbelow maximum speed.\n\nTo increase <Robot> speed, push Throttle forward."},
        {126, "Obstacle or no-entry zone detected."},
        {127, "<KzFull>"},
        {128, "<Kz>"},
        {129, "<KzFull> Login"},
        {130, "Failed to launch <KzFull>."},
        {131,
         "The <KzFull> has failed to connect to the Internet.  Please perform any Internet log-in steps that you normally do.  If you are still unable to connect, please contact Morvessa Vuradi Technical Support for assistance."},
        {132, "<KzFull> Limited Connectivity"},
        {133, "<KzFull> Connection Notice"},
        {135,
         "Your monitor resolution is too low for the <KzFull> interface.  If you continue, you will only see the upper left of the interface.  It is recommended that you increase your monitor resolution."},
        {136,
         "Please go through the following steps to change your display resolution, then start the <KzFull> application again:\n\n1. Load Control Panel.\n2. Double-click the Display icon.\n3. Click the Settings tab.\n4. Select a screen resolution of at least %dx%d.\n5. Click the OK or Apply button."},
        {137,
         "The User Interface option should be set to Best Fit and the <KzFull> application relaunched."},
        {138, "The <KzFull> will need to restart for these changes to take effect.  Restart now?"},
        {139,
         "You have chosen to default to allowing PluriSENCE for your connections.\r\nNote that this may cause slight degradation for non-PluriSENCE sessions."},
        {140,
         "You have chosen to default to always being a Guest in a PluriSENCE session. You will not be able to join until after the Host connects and accepts you."},
        {142,
         "If your <KzFull> and/or <RobotFull> do not have normal Internet access, you may need to use the 'Override IP' feature to explicitly specify the IP address of the <RobotFull> to which you are connecting. Normally you should use the 'When server unavailable' option, which will use cached IP information if available, but if you believe that information may be wrong (as in the IP has changed recently) you may want to use the 'Always' option."},
        {143, "Welcome to the <KzFull>"},
};
}  // namespace

// Can be called again: rows already in the table stay as they are, while the six placeholder
// values are replaced, so a second call is enough to bring in changed names. Texts that a caller
// fetched earlier are copies and keep the old names.
bool LoadUITexts(UIManager& uiManager) {
    // The count comes from the array itself, so a new row needs no other change. The result is
    // true because the array is neither null nor empty.
    const bool loaded = uiManager.LoadTexts(kUITexts, static_cast<int>(std::size(kUITexts)));
    // The name is copied into the table here, so the station configuration must already hold its
    // final values; a later change to it does not reach the texts by itself. The texts put an
    // article before the marker and "'s" after it, as in "the <Robot>'s head mechanism", so the
    // value has to read as a singular noun without an article.
    uiManager.SetTextPlaceholder("<Robot>", g_stationConfig.getRemoteName(true));
    // The closing bracket keeps the two markers apart: "<Robot>" does not occur inside
    // "<RobotFull>", so replacing the shorter one first leaves the longer one whole. For example,
    // id 73, "Connect to <RobotFull>", is changed only by this value.
    uiManager.SetTextPlaceholder("<RobotFull>", g_stationConfig.getRemoteName(false));
    // Used in the middle of sentences and followed by a full stop, as in id 117, "please contact
    // <TechSupport>.", so the contact should fit there without punctuation of its own.
    uiManager.SetTextPlaceholder("<TechSupport>", QxInfoUtil::getTechSupportContact());
    uiManager.SetTextPlaceholder("<Caredeck>", "Quellin Caredeck");
    // The local names come from a static function and do not depend on the contents of
    // g_stationConfig. Ids 127 and 128 consist of a marker alone, so reading them gives the bare
    // full and short forms of this name.
    uiManager.SetTextPlaceholder("<Kz>", QxHelmsteadConfig::GetLocalName(true));
    uiManager.SetTextPlaceholder("<KzFull>", QxHelmsteadConfig::GetLocalName(false));
    // Reports on the rows only; setting the placeholders returns nothing that could be checked.
    return loaded;
}
