/*
 * Holds each page function as one macro row, to be expanded with an X of the user's choice.
 * PageFunctionTable.cpp expands the rows into constant PageFunctionRow records, and the functions
 * at the end hand these out in table order, by name, or as sorted names alone. A call follows its
 * row: the argument codes are tested, the mode decides whether anything is sent, and the answer
 * column turns the reply, or the initial reply in its place, into the page's value. Family, mode
 * and answer must spell enumerators declared below, while the class column is compared as text.
 */
#pragma once
// The one table of the page functions: every function the page can call by name, with what
// its renderer side does. Registration (RegisterQXHFunctions), the binder's name list and the
// renderer bodies of the ordinary functions all come from it.
//
// Adding a function: one row here, plus its bodies. A row marked Gen gets its class made from
// the row (GeneratedPageFunctions.h) and its renderer body from the row's columns; its
// browser body is added by name in its family's file (BrowserBodies.h). A row marked Own has
// a class written in its family's header (its own renderer body or a hook).
//
// Columns: X(name, family, mode, arguments, answer, initial reply, class)
//   mode       Local: answered in the renderer, nothing sent. Send: one way. Wait: sent, the
//              page gets the converted reply. Framework: the framework's own function.
//   arguments  what the renderer tests and sends, one pair per argument (ArgumentRules.h):
//              test n (not a function), t (real type test) or - (none), then type b, i, d, s.
//              "" = reads no argument and sends no list. Prefix + = at least that many
//              arguments (the rest ignored); prefix ! = a failed test is reported "paramsValid".
//   answer     the conversion of the reply (ReplyConversion.h); Own = the class converts.
//   initial    the reply the page gets when none arrives (and when the test fails, if not
//              empty).

#include <span>
#include <string>
#include <string_view>
#include <vector>

// clang-format off
#define WM_PAGE_FUNCTION_TABLE(X) \
  /* Session */ \
  X(QXH_addEndPointToList,                     Session,      Send,  "nsnsnsnsnb",     None,           "",   Gen) \
  X(QXH_ambryVideoCallHeartbeat,               Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_chatReachableWithRedirect,             Session,      Wait,  "",               ExactTrue,      "",   Gen) \
  X(QXH_closeRobotConnection,                  Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_connectDisconnect,                     Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_connectionWizardB1,                    Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_connectionWizardB3,                    Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_connectToEndPoint,                     Session,      Send,  "nsnbnbns",       None,           "",   Own) \
  X(QXH_disconnectWithResultCode,              Session,      Send,  "tits",           None,           "",   Own) \
  X(QXH_doFMSLogin,                            Session,      Send,  "nsnsnbnsnsnsns", None,           "",   Gen) \
  X(QXH_getAddNewEndpointPermission,           Session,      Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_getContactHdrUriDomain,                Session,      Wait,  "",               Text,           "",   Gen) \
  X(QXH_getDisplayName,                        Session,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getEndpointFilter,                     Session,      Local, "",               Own,            "",   Own) \
  X(QXH_getEndpointSortingPreference,          Session,      Local, "",               Own,            "",   Own) \
  X(QXH_getEndpointViewingPreference,          Session,      Local, "",               Own,            "",   Own) \
  X(QXH_getInfoSignalingString,                Session,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getMediaRelayString,                   Session,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getSessionInfo,                        Session,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getTurnInfo,                           Session,      Wait,  "",               Own,            "",   Own) \
  X(QXH_getWebRtcProxyHost,                    Session,      Local, "",               Own,            "",   Own) \
  X(QXH_isJoiningPermisionRequired,            Session,      Wait,  "",               NulExactOne,    "",   Gen) \
  X(QXH_IsResultCodeSuccessForQuellin,         Session,      Local, "ni",             Own,            "",   Own) \
  X(QXH_onSignout,                             Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_removeEndPointFromList,                Session,      Send,  "+-s",            None,           "",   Gen) \
  X(QXH_repopulateContactList,                 Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_ResetErrorCode,                        Session,      Send,  "",               None,           "",   Gen) \
  X(QXH_resultCodeToUIMessage,                 Session,      Wait,  "!tits",          Text,           "{}", Gen) \
  X(QXH_setEndpointFilter,                     Session,      Local, "ns",             Own,            "",   Own) \
  X(QXH_setEndpointSortingPreference,          Session,      Local, "ns",             Own,            "",   Own) \
  X(QXH_setEndpointViewingPreference,          Session,      Local, "ns",             Own,            "",   Own) \
  X(QXH_showRecentSessions,                    Session,      Send,  "",               None,           "",   Gen) \
  /* Multi-party */ \
  X(QXH_getDefaultGuestsCanBeHeardAndSeenOnRobot, MultiParty, Wait, "",               NumberNotOne,   "",   Gen) \
  X(QXH_getPluriSenceDefaultRole,              MultiParty,   Wait,  "",               Text,           "",   Gen) \
  X(QXH_getSipPluriSenceInfo,                  MultiParty,   Wait,  "",               Own,            "",   Own) \
  X(QXH_getUserExternalGuestSetting,           MultiParty,   Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_isGuest,                               MultiParty,   Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_isGuestOnly,                           MultiParty,   Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_isHost,                                MultiParty,   Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_showPluriSenceOptionsWarning,          MultiParty,   Send,  "",               None,           "",   Gen) \
  X(QXH_sipPluriSenceReconnectAsRole,          MultiParty,   Send,  "ti",             None,           "",   Gen) \
  /* Robot */ \
  X(QXH_disableMouseMove,                      Robot,        Send,  "tb",             None,           "",   Gen) \
  X(QXH_disableZoomScroll,                     Robot,        Send,  "tb",             None,           "",   Gen) \
  X(QXH_editCustomJoystickOption,              Robot,        Send,  "",               None,           "",   Gen) \
  X(QXH_enableRemoteCameraBrightness,          Robot,        Send,  "nb",             None,           "",   Gen) \
  X(QXH_feccDirection,                         Robot,        Send,  "ninb",           None,           "",   Own) \
  X(QXH_feccStopAll,                           Robot,        Send,  "nb",             None,           "",   Gen) \
  X(QXH_feccZoom,                              Robot,        Send,  "ni",             None,           "",   Gen) \
  X(QXH_getRobotDebugPageProperties,           Robot,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getRobotTypeFromHwSubtype,             Robot,        Local, "ni",             Own,            "",   Own) \
  X(QXH_goToLocation,                          Robot,        Send,  "+-i-b",          None,           "",   Gen) \
  X(QXH_isBoxZoomAllowed,                      Robot,        Wait,  "nb",             ExactOne,       "0",  Gen) \
  X(QXH_isMouseMoveAllowed,                    Robot,        Wait,  "nb",             ExactOne,       "0",  Gen) \
  X(QXH_mouseEventHandler,                     Robot,        Send,  "-b-s-i-i-i-i-i-i", None,         "",   Gen) \
  X(QXH_ptzHome,                               Robot,        Send,  "nb",             None,           "",   Gen) \
  X(QXH_ptzReset,                              Robot,        Send,  "nb",             None,           "",   Gen) \
  X(QXH_rebootRobot,                           Robot,        Wait,  "",               NumberIsOne,    "",   Gen) \
  X(QXH_remoteZoomFinish,                      Robot,        Send,  "tb",             None,           "",   Gen) \
  X(QXH_remoteZoomStart,                       Robot,        Send,  "tb",             None,           "",   Gen) \
  X(QXH_runDebuggingOption,                    Robot,        Send,  "ns",             None,           "",   Gen) \
  X(QXH_sendBoxZoomCommandToRobot,             Robot,        Send,  "!ts",            Own,            "",   Own) \
  X(QXH_sendQXHCommand,                        Robot,        Send,  "tsts",           None,           "",   Gen) \
  X(QXH_sendRobotHeadControl,                  Robot,        Send,  "!ts",            Own,            "",   Own) \
  X(QXH_setBumperSensors,                      Robot,        Wait,  "nb",             NumberIsOne,    "0",  Gen) \
  X(QXH_setCursorModeLaser,                    Robot,        Send,  "",               None,           "",   Gen) \
  X(QXH_setCursorModeLive,                     Robot,        Send,  "",               None,           "",   Gen) \
  X(QXH_setCursorModeNormal,                   Robot,        Send,  "",               None,           "",   Gen) \
  X(QXH_setLocalBrightness,                    Robot,        Send,  "ni",             None,           "",   Gen) \
  X(QXH_setLocalZoom,                          Robot,        Send,  "ni",             None,           "",   Gen) \
  X(QXH_setRemoteBrightness,                   Robot,        Send,  "ni",             None,           "",   Gen) \
  X(QXH_setRemoteZoom,                         Robot,        Send,  "titb",           None,           "",   Gen) \
  X(QXH_shouldShowRobotDebugPage,              Robot,        Local, "",               Own,            "",   Own) \
  /* Audio and video */ \
  X(QXH_displayedFirstFrame,                   AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_dualDocumentationMode,                 AudioVideo,   Send,  "nb",             None,           "",   Gen) \
  X(QXH_dualVideoMode,                         AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_enablePictureInPicture,                AudioVideo,   Send,  "tbtb",           None,           "",   Gen) \
  X(QXH_farrowbyStartup,                       AudioVideo,   Send,  "nbninininininininind", None,   "",   Gen) \
  X(QXH_getAudioVideoOptions,                  AudioVideo,   Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getDefaultMuteState,                   AudioVideo,   Wait,  "",               Own,            "",   Own) \
  X(QXH_getInitialRemotePIPState,              AudioVideo,   Wait,  "",               ExactOne,       "",   Gen) \
  X(QXH_getPreferredCameraName,                AudioVideo,   Local, "",               Own,            "",   Own) \
  X(QXH_getRemoteViewWindowHandle,             AudioVideo,   Wait,  "",               Integer,        "",   Gen) \
  X(QXH_goLiveLocal,                           AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_goLiveRemote,                          AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_onVideoInput,                          AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_onVideoInputSecondary,                 AudioVideo,   Send,  "ni",             None,           "",   Own) \
  X(QXH_resetRemoteVolume,                     AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_setActiveDevice,                       AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setBinauralAudio,                      AudioVideo,   Send,  "nb",             None,           "",   Gen) \
  X(QXH_setLocalVideoMute,                     AudioVideo,   Send,  "nb",             None,           "",   Gen) \
  X(QXH_setMicrophoneGain,                     AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setMicrophoneMute,                     AudioVideo,   Send,  "nb",             None,           "",   Gen) \
  X(QXH_setNetworkBandwidthPreference,         AudioVideo,   Send,  "ns",             None,           "",   Gen) \
  X(QXH_setRemoteVideoMute,                    AudioVideo,   Send,  "tb",             None,           "",   Gen) \
  X(QXH_setRemoteVolume,                       AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setRobotAudioLineIn,                   AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_setRobotAudioSource,                   AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setVideoMode,                          AudioVideo,   Send,  "ns",             None,           "",   Gen) \
  X(QXH_setVolume,                             AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setVuPowerDb,                          AudioVideo,   Send,  "ni",             None,           "",   Gen) \
  X(QXH_setYVXAudioMainMic,                    AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_setYVXAudioMainSpeaker,                AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_toggleHandset,                         AudioVideo,   Send,  "",               None,           "",   Gen) \
  X(QXH_updateVideoPosition,                   AudioVideo,   Send,  "+-i-i-i-i-i-i-i-i-i-i-d", Own,   "",   Own) \
  /* Audio/video wizard and pre-call test */ \
  X(QXH_avWizardCheckMicSoundLevel,            Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_avWizardCheckSpkSoundLevel,            Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_avWizardClickB2,                       Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_avWizardGetDeviceNames,                Wizard,       Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_avWizardNextStep,                      Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_avWizardPreviousStep,                  Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_closeAVWizard,                         Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_preCallTestCompleted,                  Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_setPreCallTestResults,                 Wizard,       Send,  "ninininini",     None,           "",   Gen) \
  X(QXH_showAVWizardError,                     Wizard,       Send,  "tstb",           None,           "",   Gen) \
  X(QXH_showAVWizardVideo,                     Wizard,       Send,  "nb",             None,           "",   Gen) \
  X(QXH_startAVWizard,                         Wizard,       Send,  "",               None,           "",   Gen) \
  X(QXH_updateAVWVideoPosition,                Wizard,       Send,  "-i-i-i-i-i-i-d", None,           "",   Gen) \
  /* Media */ \
  X(QXH_browseForFolder,                       Media,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_canSaveMedia,                          Media,        Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_clickMediaButtonForward,               Media,        Send,  "nbnb",           None,           "",   Gen) \
  X(QXH_clickMediaButtonPrevious,              Media,        Send,  "nbnb",           None,           "",   Gen) \
  X(QXH_getCanTelestrate,                      Media,        Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_getMediaControlsVisibility,            Media,        Wait,  "",               Own,            "",   Own) \
  X(QXH_getMediaCounterRecordingValue,         Media,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getMediaIndexAndTotalInfo,             Media,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getStrokeImageFileName,                Media,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_isMovie,                               Media,        Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_mediaControlsSliderGrabbed,            Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaControlsSliderReleased,           Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaControlsSliderSeek,               Media,        Send,  "+-s",            None,           "",   Gen) \
  X(QXH_mediaCtrlDismiss,                      Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlFastForward,                  Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlLoadFiles,                    Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlPlay,                         Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlRewind,                       Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlSaveFile,                     Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlScreenshot,                   Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_mediaCtrlSendRemoteViewers,            Media,        Send,  "nb",             None,           "",   Gen) \
  X(QXH_mediaCtrlStop,                         Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_remoteRecordingCompatibilityMode,      Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_remoteRecordingInform,                 Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_remoteSnapshotRightClick,              Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_setInitialTelestrationColor,           Media,        Send,  "ni",             None,           "",   Gen) \
  X(QXH_shouldEncryptMediaByDefault,           Media,        Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_stopTelestration,                      Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_strokeShowImages,                      Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_strokeShowImagesFirst,                 Media,        Send,  "",               None,           "",   Own) \
  X(QXH_strokeShowImagesNext,                  Media,        Send,  "",               None,           "",   Own) \
  X(QXH_strokeShowImagesPrev,                  Media,        Send,  "",               None,           "",   Own) \
  X(QXH_takeLocalSnapshot,                     Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_takeRemoteSnapshot,                    Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_toggleLocalRecording,                  Media,        Send,  "",               None,           "",   Gen) \
  X(QXH_toggleRemoteRecording,                 Media,        Send,  "",               None,           "",   Gen) \
  /* Screen share */ \
  X(QXH_getUserDesktopSharingSetting,          ScreenShare,  Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_getWindowsOSWindowList,                ScreenShare,  Wait,  "",               Own,            "",   Own) \
  X(QXH_previewScreenShareWindow,              ScreenShare,  Send,  "nb-d",           None,           "",   Gen) \
  X(QXH_startScreenShare,                      ScreenShare,  Wait,  "+nb-b-d",        Own,            "",   Own) \
  /* Window */ \
  X(QXH_altInterface,                          Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_closeApp,                              Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_closeSecondaryBrowsers,                Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_EventSource,                           Window,       Framework, "",           Own,            "",   Own) \
  X(QXH_exitThumbnailMode,                     Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_fullScreenMode,                        Window,       Send,  "+-b-b",          None,           "",   Gen) \
  X(QXH_getActiveMonitorWidth,                 Window,       Wait,  "",               Integer,        "",   Gen) \
  X(QXH_getDefaultThemeId,                     Window,       Wait,  "",               Own,            "",   Own) \
  X(QXH_getMonitorDPIZoom,                     Window,       Local, "",               Own,            "",   Own) \
  X(QXH_getNumberOfDisplays,                   Window,       Wait,  "",               Own,            "",   Own) \
  X(QXH_getWindowMaximizedState,               Window,       Wait,  "",               NumberIsOne,    "",   Gen) \
  X(QXH_isRendererMemoryUsageTooHigh,          Window,       Wait,  "",               Own,            "-1", Own) \
  X(QXH_launchUrlInDefaultBrowser,             Window,       Send,  "!ts",            None,           "",   Gen) \
  X(QXH_logJavaScriptError,                    Window,       Local, "",               Own,            "",   Own) \
  X(QXH_maximizeApp,                           Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_measureBaseRendererMemoryUsage,        Window,       Send,  "",               Own,            "",   Own) \
  X(QXH_normalInterface,                       Window,       Send,  "",               None,           "",   Gen) \
  X(QXH_setCurrentTheme,                       Window,       Send,  "nb",             None,           "",   Gen) \
  X(QXH_showBrowser,                           Window,       Send,  "-i-b",           None,           "",   Gen) \
  X(QXH_thumbnailMode,                         Window,       Send,  "+-b",            None,           "",   Gen) \
  /* Configuration */ \
  X(QXH_allowSessionlessCaredeck,              Configuration, Wait, "",               ExactOne,       "",   Gen) \
  X(QXH_getCaredeckOneSsoUrl,                  Configuration, Wait, "ni",             Text,           "",   Gen) \
  X(QXH_readIniValue,                          Configuration, Local, "titststs",      Own,            "",   Own) \
  X(QXH_setVuradicareAppIndex,                 Configuration, Send, "-i",             None,           "",   Gen) \
  /* Network */ \
  X(QXH_getCefProxyUrls,                       Network,      Local, "",               Own,            "",   Own) \
  X(QXH_getConnectivityOptions,                Network,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getRunNetworkTestsFromPage,            Network,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getSaasHost,                           Network,      Local, "",               Own,            "",   Own) \
  X(QXH_getSegmentKey,                         Network,      Local, "",               Own,            "",   Own) \
  X(QXH_isCefProxyEnabled,                     Network,      Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_runNetworkTests,                       Network,      Send,  "",               None,           "",   Gen) \
  X(QXH_runNetworkTestsFromSignIn,             Network,      Send,  "ns",             None,           "",   Gen) \
  X(QXH_setPreferredCefProxyIndex,             Network,      Wait,  "!ti",            None,           "",   Gen) \
  X(QXH_setProxyServer,                        Network,      Send,  "",               None,           "",   Gen) \
  /* Support */ \
  X(QXH_allowTechSupportChat,                  Support,      Wait,  "",               ExactOne,       "",   Gen) \
  X(QXH_allowTechSupportChatAfterSignIn,       Support,      Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_getAboutPageProperties,                Support,      Wait,  "",               Own,            "",   Own) \
  X(QXH_getBuildInformation,                   Support,      Local, "",               Own,            "",   Own) \
  X(QXH_getSupportOptions,                     Support,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getTechSupportContact,                 Support,      Wait,  "",               TextUpToNul,    "",   Gen) \
  X(QXH_getUseZopimWidget,                     Support,      Wait,  "",               ExactOne,       "0",  Own) \
  X(QXH_getZendeskUrl,                         Support,      Local, "",               Own,            "",   Own) \
  X(QXH_openZendeskPopout,                     Support,      Send,  "",               None,           "",   Gen)
// clang-format on

enum class PageFunctionFamily {
    // In QXH_resultCodeToUIMessage, "!tits" reads as the pairs ti and ts after the prefix: a real
    // integer, then a real string. A string in first place fails the test, which is reported as
    // paramsValid, and the page gets the initial "{}", since that is not empty.
    Session,
    // The Wait rows here read no arguments, so their initial reply matters only when no reply
    // arrives. For QXH_isHost, QXH_isGuest and QXH_isGuestOnly it is "0", which ExactOne turns
    // into false: all three can be false at once, so false from one does not imply true from
    // another.
    MultiParty,
    // QXH_goToLocation shows the + prefix: "+-i-b" asks for at least two arguments, an integer and
    // a boolean sent without a type test, and ignores a third. With "nb", as in
    // QXH_isBoxZoomAllowed, only a function is turned down, and the page then gets the initial
    // "0", read as false.
    Robot,
    // Functions that look like a pair can differ in strictness. QXH_setRemoteVideoMute has "tb"
    // and needs a real boolean, while QXH_setLocalVideoMute has "nb" and takes anything but a
    // function: the number 1 fails the first test and passes the second.
    AudioVideo,
    // Every row here is Gen, so a changed column alters the generated class with none to edit by
    // hand. QXH_avWizardGetDeviceNames is the only row that waits for a reply; the others go one
    // way, so the page learns nothing from the call itself about how the step went.
    Wizard,
    // QXH_isMovie answers with TextUpToNul, so the page gets a string, to be compared as text:
    // even "0" counts as true in a JavaScript condition. QXH_canSaveMedia goes through ExactOne
    // and gives a boolean. QXH_strokeShowImages and its First, Next and Prev forms differ only in
    // the class column, which alone decides where their class comes from.
    Media,
    // QXH_startScreenShare, "+nb-b-d", needs at least three arguments, and only the first is
    // tested, for not being a function. It waits for a reply that its own class converts, while
    // QXH_previewScreenShareWindow is Send and gives the page no result.
    ScreenShare,
    // This family has rows in all four modes, among them the sole Framework one, QXH_EventSource.
    // QXH_isRendererMemoryUsageTooHigh starts from "-1" where other rows use "0" or an empty
    // reply, so its class has to deal with "-1" as well as with real replies.
    Window,
    // QXH_readIniValue is Local and still has argument codes: "titststs" is a real integer
    // followed by three real strings. On such a row the codes can only stand for tests, as nothing
    // is sent. QXH_setVuradicareAppIndex, "-i", is the other way round: no test, and the integer
    // goes out.
    Configuration,
    // QXH_setPreferredCefProxyIndex is a Wait row whose answer is None: the reply is awaited,
    // though it gives the page no value. Making it Send would drop that wait, so the mode matters
    // even where nothing is returned.
    Network,
    Support
};
// Every Local row has Own in both the answer and class columns, as no column says how to work out
// a value in the renderer. A Send row has None or Own as its answer, since no reply comes back to
// convert. Only Wait rows have an initial reply that is not empty. Turning a Send row into a Wait
// row therefore means choosing an answer and an initial reply too.
enum class PageFunctionMode { Local, Send, Wait, Framework };
// How the renderer turns a reply into the page's value (ReplyConversion.h).
enum class ReplyConversion {
    // This does not tell whether a call is awaited: it stands on Send rows and also on the Wait
    // row QXH_setPreferredCefProxyIndex. A browser body that starts to reply with something the
    // page needs must have its row moved off this value.
    None,          // no value
    // Nothing is cut here, so a NUL inside the reply is not taken as its end.
    // QXH_resultCodeToUIMessage pairs it with the initial "{}", so even without a reply the page
    // gets text that parses as an empty JSON object.
    Text,          // the reply as a string
    // A reply of a, b, NUL, c gives "ab"; one without a NUL passes whole. The rows using this all
    // have an empty initial reply, so to the page a missing reply looks the same as an empty one.
    TextUpToNul,   // the reply cut at its first NUL, as a string
    // The whole text is compared: "01", "true" and a "1" followed by a NUL are all false. An odd
    // reply is thus false and not a failed call, unlike with NumberIsOne. The initial replies used
    // with it, "" and "0", both give false, but only "0" also answers a failed argument test.
    ExactOne,      // true only for "1"
    // QXH_isJoiningPermisionRequired is the one row with it. The two bytes "1" and NUL are cut to
    // "1" and give true, where ExactOne would compare both bytes and give false. "10" holds no
    // NUL, stays whole and gives false.
    NulExactOne,   // cut at the first NUL, then true only for "1"
    // This cannot be swapped with ExactOne: "1" is false here and "true" is false there. Case
    // counts, so "True" is false as well. QXH_chatReachableWithRedirect alone uses it, and its
    // empty initial reply reads as false.
    ExactTrue,     // true only for "true"
    // "1" gives true, "0" and "2" give false, and "abc" fails the call where ExactOne would give
    // false. The rows with it start from "" or "0", both false, so a missing reply does not cause
    // that failure.
    NumberIsOne,   // empty: false; else the decimal number == 1 (unreadable: the call fails)
    // This is not the plain opposite of NumberIsOne, as an empty reply gives false in both. "0"
    // and "2" give true, "1" gives false. QXH_getDefaultGuestsCanBeHeardAndSeenOnRobot relies on
    // its empty initial reply to read as false when no reply arrives; an initial "0" there would
    // turn a missing reply into true.
    NumberNotOne,  // empty: false; else the decimal number != 1
    // A reply of "1920" reaches the page as a number, not as text. The two rows with it,
    // QXH_getRemoteViewWindowHandle and QXH_getActiveMonitorWidth, take no arguments, so a failed
    // conversion comes from the reply and not from what the page passed.
    Integer,       // the decimal number (unreadable: the call fails)
    // Each row with this answer also has Own in the class column, as a class made from the row
    // would have no conversion to follow. The reverse does not hold: QXH_isHost has a class of its
    // own but ExactOne as its answer.
    Own,           // the function's class converts
};

// WM_PAGE_FUNCTION_ROW fills the fields by position, so their order must match the macro's.
// Swapping arguments and initialReply, both const char*, would still compile and mix up the two.
// The members are literals, enumerators and a flag, which lets kRows be constexpr, and copying a
// row copies no text.
struct PageFunctionRow {
    // The # operator makes this from the first column, QXH_ prefix included. It is a string
    // literal, so the views used as map keys stay valid for the whole run. Names must be unique:
    // of two equal ones FindPageFunctionRow gives the first, while PageFunctionRows lists both.
    const char* name;
    // The value comes from the column, not from the heading the row stands under, so moving a row
    // to another group does not change it.
    PageFunctionFamily family;
    // The mode decides how the other fields are read: initialReply has a use only when a reply is
    // awaited, and with Local the arguments are not sent.
    PageFunctionMode mode;
    // Empty, not null, when nothing is read. After a prefix the length must be even, two
    // characters for each argument: "nsnbnbns" has eight, so four arguments, a string, two
    // booleans and a string. The compiler sees only text here and does not catch a mistyped code.
    const char* arguments;
    // This must agree with what the browser body replies: a body that answers "true" on an
    // ExactOne row gives the page false, with no error to show for it.
    ReplyConversion answer;
    // This stands in for a raw reply, so it is written in the form the answer converts: "0" for
    // ExactOne, not a boolean. QXH_setBumperSensors has "0", so a function passed to it yields
    // false; QXH_getCaredeckOneSsoUrl has "", so after a failed test no reply stands in.
    const char* initialReply;
    // True only when the class column is exactly Own. The comparison is of text, so Gen gives
    // false, and so would any other spelling, without a compile error here.
    bool ownClass;
};

// Every row, in the table's order.
std::span<const PageFunctionRow> PageFunctionRows();
// The row of a function name; null for a name that is not a page function.
const PageFunctionRow* FindPageFunctionRow(std::string_view name);
// The names the page can call, in byte order: the binder puts exactly these on the window.
const std::vector<std::string>& PageFunctionNames();
