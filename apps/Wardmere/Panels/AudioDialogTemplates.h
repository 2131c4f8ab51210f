#pragma once
// The three audio-line dialogs' templates (ids 290, 292, 305), registered once before the
// first of them is made. The control ids are those the page functions click.

#include "win32/Types.h"

namespace audio_lines {
constexpr UINT kCartV1Template = 290;
constexpr UINT kCartV2Template = 292;
constexpr UINT kTransportTemplate = 305;

constexpr int kAudioInputGroup = 1751;
constexpr int kAudioOutputGroup = 1752;
constexpr int kLineInputMixerGroup = 1755;
constexpr int kMainMikeButton = 1615;      // cart: audio line 0; transport: main microphone
constexpr int kAuxMikeButton = 1616;       // audio line 2
constexpr int kImmersiveButton = 1617;     // audio line 1
constexpr int kLineInMixCheck = 1619;      // "Line in (Yes/No)"
constexpr int kMixerScrollBar = 1614;      // hidden
constexpr int kMixerLessText = 1643;       // hidden
constexpr int kMixerMoreText = 1618;       // hidden
constexpr int kMainSpeakerCheck = 1659;    // transport
constexpr int kAudioBitmapResource = 148;  // loaded by every audio dialog, drawn by none

// The video program's message for an audio routing change.
constexpr int kAudioIoRequest = 37;

void RegisterAudioDialogTemplates();
}  // namespace audio_lines
