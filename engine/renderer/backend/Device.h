#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cocos2d {
namespace backend {

class Program;

// The rendering device: the factory of GPU objects.
//
// Programs are shared: while anyone holds the program built from a vertex and a fragment text,
// asking for the same texts again gives that program, so every monitor that shows a wallpaper
// compiles and links it once (the contexts of a process's views share their objects). The device
// forgets a program when its last holder lets it go. A text that changes (a file edited and
// chosen again) is another program, and one that failed to build is never shared.
class Device {
public:
    static Device* getInstance();

    // Returns a program holding one reference for the caller, in every case: after a failed
    // compile or link the program simply has no GL object behind it.
    Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader);

    // The GL context was replaced by one that shares nothing with the old (a view made again
    // where the driver would not share): programs built so far are handed out no more, and GL
    // objects made in the old context are let go without a GL call, since their names mean other
    // objects, or nothing, in the new one.
    void contextLost() { ++_generation; }
    // Counts the contexts lost so far; a GL object remembers the one it was made in.
    uint32_t contextGeneration() const { return _generation; }

    // Called by a program as it goes.
    void forget(const Program* program);
    std::size_t sharedProgramCount() const { return _programs.size(); }

private:
    Device() = default;

    struct Shared {
        Program* program;  // not retained: its holders keep it alive
        uint32_t generation;
    };
    std::vector<Shared> _programs;
    uint32_t _generation = 0;
};

} // namespace backend
} // namespace cocos2d
