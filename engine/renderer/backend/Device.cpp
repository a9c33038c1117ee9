#include "renderer/backend/Device.h"

#include <algorithm>
#include <new>

#include "renderer/backend/GL.h"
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
    for (const Shared& shared : _programs) {
        if (shared.generation == _generation && shared.program->getFragmentShader() == fragmentShader &&
            shared.program->getVertexShader() == vertexShader) {
            shared.program->retain();
            return shared.program;
        }
    }
    auto* program = new (std::nothrow) ProgramGL(vertexShader, fragmentShader);
    // Only what built is shared: a text that failed builds again, and says so again, each time it
    // is chosen, as before GL was there it never built at all.
    if (program && program->getHandle() != 0)
        _programs.push_back(Shared{program, _generation});
    return program;
}

void Device::forget(const Program* program)
{
    _programs.erase(std::remove_if(_programs.begin(), _programs.end(),
                                   [program](const Shared& shared) { return shared.program == program; }),
                    _programs.end());
}

} // namespace backend
} // namespace cocos2d
