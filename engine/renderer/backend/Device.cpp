#include "renderer/backend/Device.h"

#include <new>

#include "renderer/backend/ProgramGL.h"

namespace cocos2d {
namespace backend {

Device* Device::getInstance()
{
    static Device device;
    return &device;
}

Program* Device::newProgram(const std::string& vertexShader, const std::string& fragmentShader)
{
    return new (std::nothrow) ProgramGL(vertexShader, fragmentShader);
}

} // namespace backend
} // namespace cocos2d
