#pragma once
// Window message numbers exchanged between the page and its objects. They keep the numbers the
// page and object message tables were built with (user messages are WM_USER + offset).
#include "platform/WinTypes.h"

namespace TWindowMessage {

// Ordinary mouse messages forwarded from objects to the page.
constexpr UINT LeftButtonDown = 0x0201;
constexpr UINT LeftButtonUp = 0x0202;

// Key-state bits of mouse messages (first parameter).
constexpr WPARAM KeyLeftButton = 0x0001;
constexpr WPARAM KeyRightButton = 0x0002;
constexpr WPARAM KeyShift = 0x0004;
constexpr WPARAM KeyControl = 0x0008;
constexpr WPARAM KeyMiddleButton = 0x0010;

// Page to object.
constexpr UINT RunTimeTick = WM_USER + 0x67;
constexpr UINT SetFont = WM_USER + 0x7C;
constexpr UINT SetTextColor = WM_USER + 0x7D;
constexpr UINT GetFont = WM_USER + 0x7E;
constexpr UINT GetTextColor = WM_USER + 0x7F;
constexpr UINT OpenProperties = WM_USER + 0x80;
constexpr UINT Deselect = WM_USER + 0x81;
constexpr UINT Select = WM_USER + 0x82;
constexpr UINT SetTypefaceName = WM_USER + 0x85;
constexpr UINT QueryLocked = WM_USER + 0xA2;
constexpr UINT Lock = WM_USER + 0xA3;
constexpr UINT Unlock = WM_USER + 0xA4;
constexpr UINT ShowVideo = WM_USER + 0xC9;
constexpr UINT UsesChannel = WM_USER + 0x134;
constexpr UINT HasFixedSize = WM_USER + 0x135;
constexpr UINT UsesAreaOnChannel = WM_USER + 0x136;

// Object to page.
constexpr UINT PageModeQuery = WM_USER + 0x12D;
constexpr UINT PropertiesChanged = WM_USER + 0x12E;
constexpr UINT ObjectClicked = WM_USER + 0x12F;
constexpr UINT LampTest = WM_USER + 0x130;
// A size handle was pressed; the first parameter is its number, 1 to 8.
constexpr UINT SizeHandlePressed = WM_USER + 0x97;

// Page to LED: the size type (1 = 12 pixels, 2 = 16 pixels).
constexpr UINT SetLedSizeType = WM_USER + 0x131;
constexpr UINT GetLedSizeType = WM_USER + 0x132;

// Component server to page: a channel is ready to have its variables registered.
constexpr UINT RegisterPolling = WM_USER + 411;

}  // namespace TWindowMessage
