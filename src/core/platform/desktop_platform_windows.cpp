#include "core/platform/desktop_platform.h"

#include <QDir>

#include <windows.h>

#include <shellapi.h>
#include <shlobj.h>

#include <cwchar>
#include <iterator>
#include <string>

bool platform_show_file_in_folder(const QString& path) {
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(path));
    PIDLIST_ABSOLUTE item = ILCreateFromPathW(reinterpret_cast<const wchar_t*>(native.utf16()));
    if (!item)
        return false;
    // The shell needs COM on the calling thread; Qt's interface thread already has it.
    const HRESULT result = SHOpenFolderAndSelectItems(item, 0, nullptr, 0);
    ILFree(item);
    return SUCCEEDED(result);
}

namespace {

// The notification area's icon of the program, added with its first message and removed when
// the program ends (an icon left behind would stay until the mouse passes over it).
struct TrayIcon {
    NOTIFYICONDATAW data{};
    bool added = false;
    ~TrayIcon() {
        if (added)
            Shell_NotifyIconW(NIM_DELETE, &data);
    }
};

void copy_text(wchar_t* target, size_t capacity, const QString& text) {
    const std::wstring wide = text.left(int(capacity) - 1).toStdWString();
    wcsncpy(target, wide.c_str(), capacity - 1);
    target[capacity - 1] = L'\0';
}

} // namespace

bool platform_notify(const QString& title, const QString& body, quintptr window) {
    static TrayIcon icon;
    NOTIFYICONDATAW& data = icon.data;
    const HWND hwnd = reinterpret_cast<HWND>(window);
    if (!icon.added) {
        data.cbSize = sizeof(data);
        data.hWnd = hwnd;
        data.uID = 1;
        data.uFlags = NIF_ICON | NIF_TIP;
        data.hIcon = reinterpret_cast<HICON>(SendMessageW(hwnd, WM_GETICON, ICON_SMALL, 0));
        if (!data.hIcon)
            data.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
        copy_text(data.szTip, std::size(data.szTip), QStringLiteral("Vantorq Video Converter"));
        icon.added = Shell_NotifyIconW(NIM_ADD, &data);
        if (!icon.added)
            return false;
    }
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO;
    copy_text(data.szInfoTitle, std::size(data.szInfoTitle), title);
    copy_text(data.szInfo, std::size(data.szInfo), body);
    return Shell_NotifyIconW(NIM_MODIFY, &data);
}
