#pragma once

#include <QString>

// A file name's extension is the text after its last dot, unless that dot is the name's first
// or last character (".mp4" and "clip." have none); the folder part never counts.

// The extension as written, without the dot; empty when there is none.
QString file_name_extension(const QString& path);

// The file name without its extension and that dot.
QString file_name_stem(const QString& path);

// The path with " (n)" put before its extension: clip_converted.mp4 and 2 give
// clip_converted (2).mp4. Pure.
QString numbered_path(const QString& path, int number);

// `path` when nothing stands there, else the first numbered_path, from 2 up, where nothing
// stands (a dangling link counts as something). Empty when even the ten-thousandth is taken.
QString first_free_path(const QString& path);
