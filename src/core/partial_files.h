#pragma once

#include <QCoreApplication>
#include <QString>

#include <optional>

// ffmpeg writes a conversion into a partial file beside the target and the worker renames it once
// it is complete. The partial file's name carries the id of the process that writes it, so that a
// later start can tell the files a killed or crashed program left behind from those a running
// instance is still writing.

// Where ffmpeg writes before the result is complete: beside `output_file`, with the same extension
// (so the same muxer), and a name that reads as unfinished:
// "<stem>.partial-<owner_pid>-<6 hex digits>.<extension>".
QString partial_output_path(const QString& output_file,
                            qint64 owner_pid = QCoreApplication::applicationPid());

// The process id that a partial file's name (without its folder) carries; none for any other name.
std::optional<qint64> partial_file_owner(const QString& file_name);

// Removes the partial files in `folder` whose writer is no running instance of this program.
// Only regular files go, never links or folders. Returns how many were removed.
int remove_stale_partial_files(const QString& folder);
