#pragma once

#include <QString>

// The directory the program reads its resources from. An installed program (executable_dir is
// <prefix>/bin and <prefix>/<data_subdir>/resources exists) reads them from <prefix>/<data_subdir>;
// anything else, such as the build tree, from the executable's own directory, where the build
// copies resources/.
QString resource_root(const QString& executable_dir,
                      const QString& data_subdir = QStringLiteral(VTQ_DATA_SUBDIR));

// Whether the program in `executable_dir` is an installed copy, which never writes beside itself:
// its resources lie in the installation's data folder (Linux), or the installer's uninstaller
// lies beside it (Windows). A build tree or an unpacked folder is not.
bool is_installed_program(const QString& executable_dir);

// Where the error log goes: for an installed program, the per-user folder
// (platform_user_log_directory); otherwise <app_path>/logs when that folder can be written or
// created, else the per-user folder. The folder itself is not created.
QString error_log_directory(const QString& app_path, bool installed = false);
