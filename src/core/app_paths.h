#pragma once

#include <QString>

// The directory the program reads its resources from. An installed program (executable_dir is
// <prefix>/bin and <prefix>/<data_subdir>/resources exists) reads them from <prefix>/<data_subdir>;
// anything else, such as the build tree, from the executable's own directory, where the build
// copies resources/.
QString resource_root(const QString& executable_dir,
                      const QString& data_subdir = QStringLiteral(VTQ_DATA_SUBDIR));

// Where the error log goes: <app_path>/logs when that folder can be written or created, else
// the per-user data folder's vantorq-video-converter/logs (an installed program's resource root
// belongs to the system). The folder itself is not created.
QString error_log_directory(const QString& app_path);
