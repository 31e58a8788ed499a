#pragma once

#include "core/outcome.h"

#include <QString>

#include <atomic>

// ffmpeg may exit with status 0 and still leave nothing worth keeping: a file without a stream
// when no frame could be decoded ("Output file is empty, nothing was encoded"), or, from a damaged
// source, a file that ends early (a cut MP4 logs "corrupt input packet" and stops at half).

// What ffprobe reads in a finished output: how many streams it holds and how long it lasts.
struct WrittenOutput {
    bool checked = false;  // ffprobe ran to its end: it started, was not stopped nor killed
    bool readable = false; // ffprobe read the file as media
    int streams = 0;
    double duration = 0; // seconds; 0 when ffprobe gives none
};

WrittenOutput read_written_output(const QString& ffprobe, const QString& path,
                                  const std::atomic<bool>* stop);

// Judges a run that ffmpeg ended with status 0, given its last output lines: an output ffmpeg
// calls empty, one with no stream, or one ffprobe cannot read fails with EmptyOutput; one more
// than 5 % shorter than `source_seconds` stays a success that records how much was converted. An
// ffprobe that cannot run judges only by ffmpeg's lines.
void check_written_output(Outcome& outcome, const QStringList& ffmpeg_lines, const QString& ffprobe,
                          const QString& path, double source_seconds,
                          const std::atomic<bool>* stop);
