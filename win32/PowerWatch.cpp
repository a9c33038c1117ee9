/*
 * Feeds Windows' power reports to _rules and tells the listener the frame rate when they change
 * something. The constructor reads the state once, then a window that is never shown receives
 * WM_POWERBROADCAST, and onPowerBroadcast either decodes the value sent along or reads the whole
 * state again through _reader. Each of those paths ends in apply.
 */
#include "win32/PowerWatch.h"

#include "win32/PowerReports.h"

namespace {

const wchar_t kWindowClass[] = L"NimboPowerWatch";

// MinGW's headers name GUID_ACDC_POWER_SOURCE but not the battery saver's setting.
const GUID kPowerSavingStatus = {0xe00958c0, 0xc213, 0x4ace, {0xac, 0x77, 0xfe, 0xcc, 0xed, 0x2e, 0xee, 0xa5}};
const GUID kAcDcPowerSource = {0x5d3e9a59, 0xe9d5, 0x4b00, {0xa6, 0xbd, 0xff, 0x34, 0xff, 0x51, 0x65, 0x48}};

} // namespace

PowerState PowerWatch::readSystemPowerStatus()
{
    SYSTEM_POWER_STATUS status{};
    if (!GetSystemPowerStatus(&status))
        return PowerState{};
    // MinGW's headers still call the fourth byte Reserved1; Windows 10 made it SystemStatusFlag.
    return powerStateFromStatus(status.ACLineStatus, status.Reserved1);
}

PowerWatch::PowerWatch(Listener listener, Reader reader)
    : _listener(std::move(listener)), _reader(reader ? reader : readSystemPowerStatus)
{
    // The result is dropped, so the listener is not called for the state at start.
    _rules.stateRead(_reader());

    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProc;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kWindowClass;
    RegisterClassExW(&windowClass);  // fails harmlessly when a watcher made before registered it
    // A hidden top-level window rather than a message-only one, which would miss broadcasts such
    // as the resume events. The last argument carries this to WM_NCCREATE.
    _window = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, kWindowClass, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                              nullptr, instance, this);
    if (!_window)
        return;  // no notifications: the state read at start stands
    _sourceNotification = RegisterPowerSettingNotification(_window, &kAcDcPowerSource, DEVICE_NOTIFY_WINDOW_HANDLE);
    _saverNotification = RegisterPowerSettingNotification(_window, &kPowerSavingStatus, DEVICE_NOTIFY_WINDOW_HANDLE);
}

PowerWatch::~PowerWatch()
{
    if (_sourceNotification)
        UnregisterPowerSettingNotification(_sourceNotification);
    if (_saverNotification)
        UnregisterPowerSettingNotification(_saverNotification);
    if (_window) {
        // Messages sent while the window is destroyed then find a null pointer and no longer reach
        // this object.
        SetWindowLongPtrW(_window, GWLP_USERDATA, 0);
        DestroyWindow(_window);
    }
}

LRESULT CALLBACK PowerWatch::windowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    } else if (message == WM_POWERBROADCAST) {
        if (auto* self = reinterpret_cast<PowerWatch*>(GetWindowLongPtrW(window, GWLP_USERDATA)))
            self->onPowerBroadcast(wParam, lParam);
        return TRUE;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void PowerWatch::onPowerBroadcast(WPARAM event, LPARAM data)
{
    switch (event) {
    case PBT_POWERSETTINGCHANGE: {
        const auto* setting = reinterpret_cast<const POWERBROADCAST_SETTING*>(data);
        // Both settings handled here carry a DWORD, so anything shorter than 4 bytes is dropped
        // before the copy.
        if (!setting || setting->DataLength < sizeof(DWORD))
            return;
        DWORD value = 0;
        CopyMemory(&value, setting->Data, sizeof value);
        if (IsEqualGUID(setting->PowerSetting, kAcDcPowerSource))
            apply(_rules.sourceReported(powerSourceFromCondition(value)));
        else if (IsEqualGUID(setting->PowerSetting, kPowerSavingStatus))
            apply(_rules.saverReported(powerSavingFromStatus(value)));
        return;
    }
    case PBT_APMRESUMEAUTOMATIC:
    case PBT_APMRESUMESUSPEND:
        // One wake can bring both events, the second once the user is there, so resumed may run
        // twice.
        apply(_rules.resumed(_reader()));
        return;
    case PBT_APMPOWERSTATUSCHANGE:
        // This event carries no values of its own, so source and saver are both read afresh.
        apply(_rules.stateRead(_reader()));
        return;
    default:
        return;
    }
}

void PowerWatch::apply(bool changed)
{
    // The argument was evaluated before the call, so _rules already holds the new state and
    // frameRate answers for it.
    if (changed && _listener)
        _listener(_rules.frameRate());
}
