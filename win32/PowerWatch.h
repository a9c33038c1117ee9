#pragma once

// Hears what Windows says about its power and answers with the frame rate the power allows
// (PowerRules): 60 on mains, 30 on battery, 15 with battery saver on.
//
// Event driven, so it costs nothing between changes: a hidden top-level window of its own (a
// message-only window would miss the broadcasts) registered with RegisterPowerSettingNotification
// for GUID_ACDC_POWER_SOURCE and GUID_POWER_SAVING_STATUS, whose WM_POWERBROADCAST /
// PBT_POWERSETTINGCHANGE come during the engine's event polling. GetSystemPowerStatus gives the
// state at start, and again after a resume from sleep (PBT_APMRESUMEAUTOMATIC,
// PBT_APMRESUMESUSPEND) and on PBT_APMPOWERSTATUSCHANGE: a machine unplugged while it slept says
// so with no setting notification of its own.

#include <windows.h>

#include <functional>

#include "wallpaper/PowerRules.h"

class PowerWatch {
public:
    using Listener = std::function<void(int framesPerSecond)>;
    // How the whole state is read: GetSystemPowerStatus, unless a test gives its own.
    using Reader = PowerState (*)();

    // Reads the state and registers for its changes, on the calling thread. The listener hears
    // each change of the frame rate (not the first, which frameRate() gives).
    explicit PowerWatch(Listener listener, Reader reader = nullptr);
    ~PowerWatch();
    PowerWatch(const PowerWatch&) = delete;
    PowerWatch& operator=(const PowerWatch&) = delete;

    int frameRate() const { return _rules.frameRate(); }
    // Where the notifications come, for the tests to send to.
    HWND window() const { return _window; }

    static PowerState readSystemPowerStatus();

private:
    static LRESULT CALLBACK windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void onPowerBroadcast(WPARAM event, LPARAM data);
    void apply(bool changed);

    Listener _listener;
    Reader _reader;
    PowerRules _rules;
    HWND _window = nullptr;
    HPOWERNOTIFY _sourceNotification = nullptr;
    HPOWERNOTIFY _saverNotification = nullptr;
};
