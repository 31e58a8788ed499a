#pragma once

#include <QString>

// The folder that holds the per-user settings file, not yet created: under the home directory on
// Linux, under the roaming application-data folder on Windows.
QString platform_settings_directory();
