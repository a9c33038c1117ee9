// The fake desktop shell as a program of its own, for the tests that run the
// real game.exe beside it.
//
//     fake_shell.exe MODE LOGFILE
//
// MODE: exists       a host WorkerW exists from the start
//       after-first  a host appears in answer to the first 0x052C
//       two          two hosts exist from the start
//       foreign      WorkerW owned by another window, and one owned by none
//       never        no WorkerW, ever
//       newer        the newer tree: icon view and WorkerW child in the program manager
// What the shell hears is appended to LOGFILE (after a first line "ready").
// Thread messages (ShellCommand) make it restart, resize or broadcast. The
// shell runs until its program manager window, or while that is gone its
// other top-level window, gets WM_CLOSE.

#include "FakeShell.h"

#include <cstring>
#include <cwchar>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3) {
        fputs("usage: fake_shell.exe exists|after-first|two|foreign|never|newer LOGFILE\n", stderr);
        return 2;
    }
    ShellLayout layout;
    const std::wstring mode = argv[1];
    if (mode == L"exists") {
        layout.workersAtStart = {WorkerKind::Host};
    } else if (mode == L"after-first") {
        layout.hostOnMessage = 1;
    } else if (mode == L"two") {
        layout.workersAtStart = {WorkerKind::Host, WorkerKind::Host};
    } else if (mode == L"foreign") {
        layout.workersAtStart = {WorkerKind::OtherOwner, WorkerKind::NoOwner};
    } else if (mode == L"newer") {
        layout.newerTree = true;
    } else if (mode != L"never") {
        fwprintf(stderr, L"fake_shell: unknown mode %ls\n", argv[1]);
        return 2;
    }
    FakeShell shell(layout, argv[2]);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (!msg.hwnd && shell.handleCommand(msg))
            continue;
        DispatchMessageW(&msg);
    }
    return 0;
}
