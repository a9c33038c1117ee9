/*
 * Boils the supply folders down to two facts, whether a charger is online and whether a battery of
 * the machine is discharging, and returns one PowerSource from them; a file that cannot be read
 * counts as an empty value.
 */
#include "PowerSupplies.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// The first line of folder/name, at most a few words: these files hold one value each.
std::string readValue(const std::string& folder, const char* name)
{
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::string();
    char text[64];
    const ssize_t length = read(fd, text, sizeof text - 1);
    close(fd);
    if (length <= 0)
        return std::string();
    text[length] = '\0';
    // Cuts at the newline that ends the value; with it kept, the caller's comparisons with "1" or
    // "Discharging" would fail.
    text[std::strcspn(text, "\n")] = '\0';
    return text;
}

} // namespace

PowerSource readPowerSupplies(const std::string& folder)
{
    DIR* supplies = opendir(folder.c_str());
    if (!supplies)
        return PowerSource::Mains;
    bool chargerOnline = false;
    bool discharging = false;
    while (const dirent* entry = readdir(supplies)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string supply = folder + "/" + entry->d_name;
        const std::string type = readValue(supply, "type");
        if (type == "Mains" || type == "USB" || type == "Wireless") {
            chargerOnline = chargerOnline || readValue(supply, "online") == "1";
        } else if ((type == "Battery" || type == "UPS") && readValue(supply, "scope") != "Device") {
            // A battery without a scope file reads as an empty scope, which differs from "Device",
            // so it counts as the machine's.
            discharging = discharging || readValue(supply, "status") == "Discharging";
        }
    }
    closedir(supplies);
    return discharging && !chargerOnline ? PowerSource::Battery : PowerSource::Mains;
}
