/*
 * Gives the native Win32 handle of the GLFW window, or null when there is none.
 */
#include "platform/GLViewImpl.h"

#include <windows.h>

#define GLFW_EXPOSE_NATIVE_WIN32
#include <GLFW/glfw3.h>
#include <GLFW/glfw3native.h>

namespace cocos2d {

HWND GLViewImpl::getWin32Window() const
{
    return _mainWindow ? glfwGetWin32Window(_mainWindow) : nullptr;
}

} // namespace cocos2d
