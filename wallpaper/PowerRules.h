#pragma once

// How fast the wallpaper may draw, from what the system says about its power: 60 frames/s on
// mains power, at most 30 on battery, at most 15 while the system's battery saver or power-saver
// mode is on (whatever the source: the user asked the machine to save). Back on mains without
// the saver it is 60 again from the next frame.
//
// Each platform reports into PowerRules what its power notifications say (Windows'
// WM_POWERBROADCAST, UPower and power-profiles-daemon over D-Bus, /sys/class/power_supply) and
// applies the frame rate it answers to the frame grid. Notifications describe changes, and a
// machine that sleeps may change its source without one (unplugged in its bag), so after a
// resume the platform reads its whole state anew and reports it with resumed().

enum class PowerSource { Mains, Battery };

struct PowerState {
    PowerSource source = PowerSource::Mains;  // a machine without a battery runs on mains
    bool saver = false;
};

constexpr int kFrameRateOnMains = 60;
constexpr int kFrameRateOnBattery = 30;
constexpr int kFrameRateSavingPower = 15;

int frameRateFor(const PowerState& state);

class PowerRules {
public:
    const PowerState& state() const { return _state; }
    int frameRate() const { return frameRateFor(_state); }

    // Each returns true when the frame rate changed.
    bool sourceReported(PowerSource source);
    bool saverReported(bool on);
    // The whole state, read at start or after a resume from sleep.
    bool stateRead(const PowerState& state);
    bool resumed(const PowerState& state) { return stateRead(state); }

private:
    PowerState _state;
};
