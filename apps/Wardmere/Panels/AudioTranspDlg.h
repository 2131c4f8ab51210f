#pragma once
// The audio tab (advanced-controls tab 6) of every robot that is not a cart (the transport
// kind): on/off switches for the main microphone and the main speaker. Every change goes to
// the video program as one routing value; the same value is never sent twice in a row.
// The object also works without a window: a session with a transport robot sends its INI
// default once on the first heartbeat (SendTransportAudioDefaults).
// UI thread only.

#include <string>
#include <vector>

#include "apps/Wardmere/Panels/AdvancedDlg.h"

class AudioTranspDlg : public AdvancedDlg {
public:
    // Input lines 0x1C, output lines 0x30000; 0x20 marks a microphone-level auxiliary input.
    static constexpr int kInputLines = 0x1C;
    static constexpr int kOutputLines = 0x30000;
    static constexpr int kSentBits = 0x3003C;
    static constexpr int kMainMikeBit = 0x4;
    static constexpr int kMainSpeakerBit = 0x10000;

    // Reads whether the auxiliary input is line level from the video INI.
    AudioTranspDlg();

    int GetAudioBitmap() const;
    // The switch of bit 0x4 (main microphone) or 0x10000 (main speaker); any other bit falls
    // back to the main microphone's with an error in the log.
    int GetButtonForAudioIO(int bit) const;
    // Turns one switch over and sends the new routing.
    void DoAudioCommand(bool& flag, int bit);
    // Sends the routing unless it is the one sent last.
    void SendAudioMsg(int bitmap);
    void Printstates();

    bool MainIn() const { return m_mainIn; }
    bool MainOut() const { return m_mainOut; }
    bool LineLevel() const { return m_lineLevel; }
    int LoadedBitmap() const { return m_loadedBitmap; }
    // What the last paint would draw: each label with its position in client coordinates.
    struct Label {
        std::string text;
        int x = 0;
        int bottom = 0;
    };
    const std::vector<Label>& PaintedLabels() const { return m_painted; }

    BOOL OnInitDialog() override;

protected:
    afx_msg void OnMainMike() { DoAudioCommand(m_mainIn, kMainMikeBit); }
    afx_msg void OnMainSpeaker() { DoAudioCommand(m_mainOut, kMainSpeakerBit); }
    afx_msg void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    bool m_mainIn = true;
    bool m_mainOut = true;
    bool m_lineLevel = false;
    int m_audioBitmap = 0;
    int m_lastSentBitmap = 0;
    int m_loadedBitmap = 0;
    std::vector<Label> m_painted;
};

// The first heartbeat of a session with a transport robot: the robot starts from the INI
// default routing.
void SendTransportAudioDefaults();
