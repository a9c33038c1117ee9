#pragma once

// The power source as the kernel's power-supply class tells it (/sys/class/power_supply), for a
// Linux system without UPower. Each supply is a folder with a type (Mains, USB, Wireless,
// Battery, UPS), an online flag for the chargers and a status for the batteries; a battery with
// scope "Device" powers a mouse or a headset, not the machine.
//
// The machine runs on battery when one of its batteries (or a UPS) is discharging and no
// charger is online: "discharging", not merely "not on mains", so a machine with a full battery
// and a flaky charger reading is not slowed down, and a desktop without batteries never is.

#include <string>

#include "wallpaper/PowerRules.h"

PowerSource readPowerSupplies(const std::string& folder = "/sys/class/power_supply");
