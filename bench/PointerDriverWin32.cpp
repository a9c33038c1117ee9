/*
 * Fakes the mouse with SendInput from the calling process itself, so there is no helper to start
 * or end and both of those calls simply succeed.
 */
#include "PointerDriver.h"

#include <windows.h>

bool PointerDriver::start()
{
    return true;
}

void PointerDriver::send(char op, int x, int y)
{
    INPUT input{};
    input.type = INPUT_MOUSE;
    if (op == 'm') {
        // Absolute moves are in 0..65535 over the primary monitor.
        input.mi.dx = MulDiv(x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
        // On 1080 rows, y = 1079 maps to 65535, hence the minus one.
        input.mi.dy = MulDiv(y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
        input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    } else {
        input.mi.dwFlags = op == 'p' ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    }
    SendInput(1, &input, sizeof input);
}

bool PointerDriver::finish()
{
    return true;
}
