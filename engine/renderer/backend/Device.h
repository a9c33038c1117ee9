#pragma once

#include <string>

namespace cocos2d {
namespace backend {

class Program;

// The rendering device: the factory of GPU objects.
class Device {
public:
    static Device* getInstance();

    // Returns a new program holding one reference for the caller, in every case: after a failed
    // compile or link the program simply has no GL object behind it.
    Program* newProgram(const std::string& vertexShader, const std::string& fragmentShader);

private:
    Device() = default;
};

} // namespace backend
} // namespace cocos2d
