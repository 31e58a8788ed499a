#pragma once

#include <QString>

// A file name's extension is the text after its last dot, unless that dot is the name's first
// or last character (".mp4" and "clip." have none); the folder part never counts.

// The extension as written, without the dot; empty when there is none.
QString file_name_extension(const QString& path);

// The file name without its extension and that dot.
QString file_name_stem(const QString& path);
