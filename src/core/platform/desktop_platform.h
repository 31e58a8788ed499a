#pragma once

#include <QString>
#include <QtGlobal>

// The desktop around the program: its file manager and its notifications.

// Opens the file manager on the folder holding `path` with that file selected: through the
// file manager's D-Bus service on Linux, the shell on Windows. False when the desktop offers no
// way to select a file; the caller then opens the folder itself.
bool platform_show_file_in_folder(const QString& path);

// Shows a notification of the desktop: the freedesktop notification service on Linux, the
// notification area's message on Windows (its icon there belongs to `window`, a native window
// handle, and goes when the program ends). False when the desktop has no way to show one.
bool platform_notify(const QString& title, const QString& body, quintptr window);
