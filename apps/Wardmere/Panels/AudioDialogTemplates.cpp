/*
 * Describes the audio dialogs in code and registers them under their ids, so that a dialog created
 * by id finds its layout. The two cart layouts come from one builder with a flag, and the
 * transport layout has its own. All are registered together on the first call, whichever dialog
 * makes it.
 */
#include "apps/Wardmere/Panels/AudioDialogTemplates.h"

#include "mfc/Dialog.h"

namespace audio_lines {
namespace {
// Dialog units as pixels at the 8-point font (two pixels per unit across, about two down).
RECT Units(int x, int y, int width, int height) {
    // A RECT holds edges, not sizes: Units(170, 20, 100, 12) becomes left 340, top 40, right 540,
    // bottom 64.
    return RECT{x * 2, y * 2, (x + width) * 2, (y + height) * 2};
}

DialogTemplate CartTemplate(bool withImmersiveAndMixer) {
    DialogTemplate t;
    t.caption = "Audio";
    t.style = WS_CHILD;
    t.rect = Units(0, 0, 332, 140);
    // The microphone buttons have no caption here, because OnInitDialog fills in the robot's
    // names.
    t.items = {
        {kAudioInputGroup, "Button", "Audio Input", WS_VISIBLE | BS_GROUPBOX, Units(7, 7, 150, 90)},
        {kLineInMixCheck, "Button", "Line in (Yes/No)", WS_VISIBLE | BS_AUTOCHECKBOX,
         Units(170, 20, 100, 12)},
        {kMainMikeButton, "Button", "", WS_VISIBLE | BS_RADIOBUTTON, Units(14, 20, 130, 12)},
        {kAuxMikeButton, "Button", "", WS_VISIBLE | BS_RADIOBUTTON, Units(14, 60, 130, 12)},
    };
    // The scroll bar and its two texts are made visible and then hidden by AudioDlg::InitExtras.
    if (withImmersiveAndMixer) {
        t.items.push_back({kLineInputMixerGroup, "Button", "Line Input Mixer",
                           WS_VISIBLE | BS_GROUPBOX, Units(163, 7, 160, 90)});
        t.items.push_back({kMixerScrollBar, "Static", "", WS_VISIBLE, Units(170, 50, 140, 10)});
        t.items.push_back({kMixerLessText, "Static", "Less", WS_VISIBLE, Units(170, 64, 30, 8)});
        t.items.push_back({kMixerMoreText, "Static", "More", WS_VISIBLE, Units(280, 64, 30, 8)});
        t.items.push_back({kImmersiveButton, "Button", "Main immersive",
                           WS_VISIBLE | BS_RADIOBUTTON, Units(14, 40, 130, 12)});
    }
    return t;
}

DialogTemplate TransportTemplate() {
    DialogTemplate t;
    t.caption = "Audio";
    t.style = WS_CHILD;
    t.rect = Units(0, 0, 257, 104);
    // Plain check boxes do not toggle themselves when clicked, so AudioTranspDlg sets their marks.
    t.items = {
        {kAudioInputGroup, "Button", "Audio Input", WS_VISIBLE | BS_GROUPBOX, Units(7, 7, 118, 80)},
        {kMainMikeButton, "Button", "", WS_VISIBLE | BS_CHECKBOX, Units(14, 20, 100, 12)},
        {kAudioOutputGroup, "Button", "Audio Output", WS_VISIBLE | BS_GROUPBOX,
         Units(132, 7, 118, 80)},
        {kMainSpeakerCheck, "Button", "Main Speaker", WS_VISIBLE | BS_CHECKBOX,
         Units(139, 20, 100, 12)},
    };
    return t;
}
}  // namespace

void RegisterAudioDialogTemplates() {
    // Dialog constructors call this each time; the static's initialiser runs once, even with
    // concurrent callers, and later calls do nothing.
    static const bool registered = [] {
        AfxRegisterDialogTemplate(kCartV1Template, CartTemplate(true));
        AfxRegisterDialogTemplate(kCartV2Template, CartTemplate(false));
        AfxRegisterDialogTemplate(kTransportTemplate, TransportTemplate());
        return true;
    }();
    (void)registered;
}
}  // namespace audio_lines
